#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcv API. It may change without notice.
//

// Equivalences between provisional labels of the connected-component
// labelling: union by rank with full path compression. Label 0 is the
// background.

#include <algorithm>
#include <vector>

namespace huxcv {
namespace detail {

class LabelUnionFind
{
public:
    // A new label, the next number after the background and the labels before it.
    int create()
    {
        if (m_parent.empty()) {
            m_parent.push_back(0);
            m_rank.push_back(0);
        }
        const int label = int(m_parent.size());
        m_parent.push_back(label);
        m_rank.push_back(0);
        return label;
    }

    // Forgets every label, keeping the storage.
    void clear()
    {
        m_parent.clear();
        m_rank.clear();
    }

    void swap(LabelUnionFind &other) noexcept
    {
        m_parent.swap(other.m_parent);
        m_rank.swap(other.m_rank);
    }

    // Number of labels, the background not counted.
    int labelCount() const { return std::max(int(m_parent.size()) - 1, 0); }

    // Holds labels 1 to `labels`, each a region of its own.
    void resize(int labels)
    {
        m_parent.resize(std::size_t(labels) + 1);
        m_rank.assign(std::size_t(labels) + 1, 0);
        for (std::size_t label = 0; label < m_parent.size(); ++label)
            m_parent[label] = int(label);
    }

    // Takes over the labels of `other` and their equivalences as labels
    // offset + 1 on, which this one holds already.
    void copyShifted(const LabelUnionFind &other, int offset)
    {
        for (std::size_t label = 1; label < other.m_parent.size(); ++label) {
            m_parent[label + std::size_t(offset)] = other.m_parent[label] + offset;
            m_rank[label + std::size_t(offset)] = other.m_rank[label];
        }
    }

    // Number of entries, background included.
    int size() const { return int(m_parent.size()); }

    int root(int label)
    {
        if (m_parent.empty())
            return 0;
        int top = label;
        while (m_parent[top] != top)
            top = m_parent[top];
        while (m_parent[label] != top) {
            const int next = m_parent[label];
            m_parent[label] = top;
            label = next;
        }
        return top;
    }

    void unite(int a, int b)
    {
        const int rootA = root(a);
        const int rootB = root(b);
        if (rootA == rootB)
            return;
        if (m_rank[rootA] >= m_rank[rootB]) {
            m_parent[rootB] = rootA;
            if (m_rank[rootA] == m_rank[rootB])
                ++m_rank[rootA];
        } else {
            m_parent[rootA] = rootB;
        }
    }

private:
    std::vector<int> m_parent;
    std::vector<int> m_rank;
};

} // namespace detail
} // namespace huxcv
