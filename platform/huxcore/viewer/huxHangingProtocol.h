#pragma once

#include "huxWindowingPreset.h"

#include <QList>
#include <QPair>
#include <QRegExp>
#include <QString>
#include <array>

/*!
 * Hanging protocols: which studies or series a protocol applies to
 * (selection modules) and how it lays their views out (display modules).
 *
 * A rule pairs an attribute number with the pattern its value is matched
 * against; "SAME" asks for the value of the neighbouring view.
 */
using huxHangingProtocolRule = QPair<int, QRegExp>;
using huxHangingProtocolRules = QList<huxHangingProtocolRule>;

//! A (row, column) cell of a protocol's grid, or the grid's size.
using huxHangingProtocolCell = QPair<int, int>;

class huxHangingProtocolSelectionModule
{
public:
    enum HP_Level { SeriesLevel = 0, StudyLevel = 1 };

    huxHangingProtocolSelectionModule() = default;
    huxHangingProtocolSelectionModule(HP_Level level, const huxHangingProtocolRules &rules,
                                      const huxHangingProtocolRules &exclusionRules)
        : m_level(level)
        , m_rules(rules)
        , m_exclusionRules(exclusionRules)
    { }

    HP_Level level() const { return m_level; }
    const huxHangingProtocolRules &rules() const { return m_rules; }
    const huxHangingProtocolRules &exclusionRules() const { return m_exclusionRules; }

    bool operator==(const huxHangingProtocolSelectionModule &o) const
    {
        return m_level == o.m_level && m_rules == o.m_rules
            && m_exclusionRules == o.m_exclusionRules;
    }

private:
    HP_Level m_level = SeriesLevel;
    huxHangingProtocolRules m_rules;
    huxHangingProtocolRules m_exclusionRules;
};

class huxHangingProtocolDisplayModule
{
public:
    huxHangingProtocolDisplayModule() = default;
    // parameters and finalParameter are read by the viewer's layout code
    huxHangingProtocolDisplayModule(const QString &name, const huxHangingProtocolRules &rules,
                                    int parameter1, int parameter2, int parameter3,
                                    const QString &view, const huxWindowingPreset &preset,
                                    const huxHangingProtocolCell &cell, int finalParameter)
        : m_name(name)
        , m_rules(rules)
        , m_parameters { parameter1, parameter2, parameter3 }
        , m_view(view)
        , m_preset(preset)
        , m_cell(cell)
        , m_finalParameter(finalParameter)
    { }

    const QString &name() const { return m_name; }
    const huxHangingProtocolRules &rules() const { return m_rules; }
    const std::array<int, 3> &parameters() const { return m_parameters; }
    const QString &view() const { return m_view; }
    const huxWindowingPreset &preset() const { return m_preset; }
    const huxHangingProtocolCell &cell() const { return m_cell; }
    int finalParameter() const { return m_finalParameter; }
    bool isNull() const { return m_name.isNull(); }

    bool operator==(const huxHangingProtocolDisplayModule &o) const
    {
        return m_name == o.m_name && m_rules == o.m_rules && m_parameters == o.m_parameters
            && m_view == o.m_view && m_preset == o.m_preset && m_cell == o.m_cell
            && m_finalParameter == o.m_finalParameter;
    }

private:
    QString m_name;
    huxHangingProtocolRules m_rules;
    std::array<int, 3> m_parameters {};
    QString m_view;
    huxWindowingPreset m_preset;
    huxHangingProtocolCell m_cell;
    int m_finalParameter = -1;
};

class huxHangingProtocol
{
public:
    huxHangingProtocol() = default;
    huxHangingProtocol(const QString &identifier, const QString &displayName,
                       const QList<huxHangingProtocolSelectionModule> &selectionModules,
                       const QList<huxHangingProtocolDisplayModule> &displayModules,
                       const huxHangingProtocolCell &grid, bool flag1, bool flag2)
        : m_identifier(identifier)
        , m_displayName(displayName)
        , m_selectionModules(selectionModules)
        , m_displayModules(displayModules)
        , m_grid(grid)
        , m_flags(flag1, flag2)
    { }

    const QString &identifier() const { return m_identifier; }
    const QString &displayName() const { return m_displayName; }
    const QList<huxHangingProtocolSelectionModule> &selectionModules() const
    {
        return m_selectionModules;
    }
    const QList<huxHangingProtocolDisplayModule> &displayModules() const
    {
        return m_displayModules;
    }
    const huxHangingProtocolCell &grid() const { return m_grid; }
    const QPair<bool, bool> &flags() const { return m_flags; }

private:
    QString m_identifier;
    QString m_displayName;
    QList<huxHangingProtocolSelectionModule> m_selectionModules;
    QList<huxHangingProtocolDisplayModule> m_displayModules;
    huxHangingProtocolCell m_grid;
    QPair<bool, bool> m_flags;
};
