#include "huxSqlColumn.h"

huxSqlColumn::huxSqlColumn(const QString &name, int type)
    : m_name(name)
    , m_type(type)
{ }
