#include "huxAbstractDatabaseHandle.h"

#include "huxSqlColumn.h"
#include "huxSqlDatabaseHelper.h"
#include "huxsqlLogging.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

namespace {

bool isPlainIdentifier(const QString &text)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(text).hasMatch();
}

} // namespace

huxAbstractDatabaseHandle::~huxAbstractDatabaseHandle() = default;

bool huxAbstractDatabaseHandle::configureSession(QSqlDatabase &database)
{
    Q_UNUSED(database)
    return true;
}

quintptr huxAbstractDatabaseHandle::sessionMark(const QSqlDatabase &database)
{
    if (!database.isOpen())
        return 0;
    // the drivers hand their native connection out as a pointer ("sqlite3*", "PGconn*")
    const QVariant native = database.driver()->handle();
    const char *type = native.typeName();
    if (!native.isValid() || !type || !QByteArray(type).endsWith('*'))
        return 0;
    return quintptr(*static_cast<void *const *>(native.constData()));
}

bool huxAbstractDatabaseHandle::addColumn(QSqlQuery &query, const QString &table,
                                          const huxSqlColumn &column)
{
    // names cannot be bound as values: accept nothing but plain identifiers
    if (!isPlainIdentifier(table) || !isPlainIdentifier(column.name())) {
        qCWarning(lcHuxSql) << "Refusing to add column" << column.name() << "to table" << table
                            << ": not plain identifiers";
        return false;
    }
    // SQLite cannot add a primary key to an existing table, and no table here needs one added
    const QString typeName =
        column.type() == huxSqlColumn::RowId ? QString() : dbTypeName(column.type());
    if (typeName.isEmpty()) {
        qCWarning(lcHuxSql) << "Cannot add column" << column.name() << "of type" << column.type();
        return false;
    }
    return huxSqlDatabaseHelper::execQueryString(
        query, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2%3").arg(table, column.name(), typeName),
        HUX_SQL_HERE);
}
