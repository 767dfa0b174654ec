#include "QAbstractTrainer.h"

QAbstractTrainer::QAbstractTrainer(huxAbstractProcess *parent)
    : huxAbstractProcess(parent)
{ }

QAbstractTrainer::QAbstractTrainer(const QAbstractTrainer &other)
    : huxAbstractProcess(other)
    , m_subsetRatio(other.m_subsetRatio)
    , m_seed(other.m_seed)
    , m_modelFileName(other.m_modelFileName)
    , m_modelName(other.m_modelName)
{ }

QAbstractTrainer::~QAbstractTrainer() = default;

QString QAbstractTrainer::modelName() const
{
    return m_modelName;
}

void QAbstractTrainer::setModelName(const QString &name)
{
    m_modelName = name;
}

QString QAbstractTrainer::modelFileName() const
{
    return m_modelFileName;
}

void QAbstractTrainer::setModelFileName(const QString &fileName)
{
    m_modelFileName = fileName;
}

int QAbstractTrainer::seed() const
{
    return m_seed;
}

void QAbstractTrainer::setSeed(int seed)
{
    m_seed = seed;
}

double QAbstractTrainer::subsetRatio() const
{
    return m_subsetRatio;
}

void QAbstractTrainer::setSubsetRatio(double ratio)
{
    m_subsetRatio = ratio;
}
