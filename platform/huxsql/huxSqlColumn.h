#pragma once

#include "huxsql_export.h"

#include <QString>

/*!
 * A column to add to an existing table: its name and its type code. The
 * type codes are also the indices of huxAbstractDatabaseHandle::dbTypeName().
 */
class HUXSQL_EXPORT huxSqlColumn
{
public:
    enum Type {
        RowId = 0, // generated 64-bit row id (primary key)
        Text = 1,
        Integer = 2, // at least 32 bits
        BigInteger = 3, // 64 bits
    };

    huxSqlColumn(const QString &name, int type);

    QString name() const { return m_name; }
    int type() const { return m_type; }

private:
    QString m_name;
    int m_type;
};
