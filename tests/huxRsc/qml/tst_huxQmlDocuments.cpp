// Runs the QML behaviour tests of the resource tree's documents. The documents
// are Qt Quick 1; this program copies the tree into a temporary folder with
// their "import QtQuick 1.x" lines rewritten for Qt Quick 2 and the Qt Quick 1
// types they use supplied by small stub modules, then runs the tst_*.qml files
// of this folder. The host's context properties are provided here.

#include "huxResources.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>
#include <QtQuickTest>

// What the workstation host offers every document as "screenProperties": one
// device-independent unit is one pixel here, so sizes stay predictable.
class HostScreenProperties : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isCloudCapable MEMBER m_isCloudCapable NOTIFY isCloudCapableChanged)
    Q_PROPERTY(bool dragAndDropEnabled MEMBER m_dragAndDropEnabled CONSTANT)
public:
    using QObject::QObject;
    Q_INVOKABLE int dp(int n) const { return n; }
    Q_INVOKABLE int sp(int n) const { return n; }
    Q_INVOKABLE int leftPanelWidth() const { return 300; }
    Q_INVOKABLE int rightPanelWidth() const { return 400; }
    Q_INVOKABLE int topPanelHeight() const { return 50; }
    Q_INVOKABLE QString simplifiedPatientName(const QString &name) const
    {
        return QString(name).replace(QLatin1Char('^'), QLatin1Char(' ')).simplified();
    }
    Q_INVOKABLE bool patientIsFromMedia(const QVariant &) const { return false; }
    Q_INVOKABLE bool patientIsFromCloud(const QVariant &) const { return false; }
    Q_INVOKABLE void requestSoftwareInputPanel() { }
    Q_INVOKABLE void closeSoftwareInputPanel() { }

signals:
    void isCloudCapableChanged();

private:
    bool m_isCloudCapable = false;
    bool m_dragAndDropEnabled = false;
};

// A list model of the kind the host gives (no get(), rows only through roles),
// made from rows of names and values. Its roles are the names of all its rows;
// a row that brings a new name resets the model, as a host model does when its
// columns change. clear(), append() and setProperty() change it the way a
// ListModel is changed, so a test can fill either kind alike.
class HostRowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    QVariantList rows() const { return m_rows; }
    void setRows(const QVariantList &rows)
    {
        beginResetModel();
        m_rows = rows;
        m_roles.clear();
        for (const QVariant &row : rows)
            addRoles(row.toMap());
        endResetModel();
        emit rowsChanged();
    }
    int count() const { return m_rows.size(); }

    Q_INVOKABLE void clear() { setRows({}); }
    Q_INVOKABLE void append(const QVariantMap &row)
    {
        if (!hasRoles(row)) {
            setRows(m_rows + QVariantList { row });
            return;
        }
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
        m_rows.append(row);
        endInsertRows();
        emit rowsChanged();
    }
    Q_INVOKABLE void setProperty(int row, const QString &role, const QVariant &value)
    {
        if (row < 0 || row >= m_rows.size())
            return;
        QVariantMap values = m_rows.at(row).toMap();
        values.insert(role, value);
        if (!hasRoles(values)) {
            QVariantList rows = m_rows;
            rows[row] = values;
            setRows(rows);
            return;
        }
        m_rows[row] = values;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, { m_roles.key(role.toUtf8()) });
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size() || !m_roles.contains(role))
            return QVariant();
        return m_rows.at(index.row()).toMap().value(QString::fromUtf8(m_roles.value(role)));
    }
    QHash<int, QByteArray> roleNames() const override { return m_roles; }

signals:
    void rowsChanged();

private:
    bool hasRoles(const QVariantMap &row) const
    {
        for (auto name = row.keyBegin(); name != row.keyEnd(); ++name)
            if (m_roles.key(name->toUtf8(), -1) == -1)
                return false;
        return true;
    }
    void addRoles(const QVariantMap &row)
    {
        for (auto name = row.keyBegin(); name != row.keyEnd(); ++name)
            if (m_roles.key(name->toUtf8(), -1) == -1)
                m_roles.insert(Qt::UserRole + 1 + m_roles.size(), name->toUtf8());
    }

    QVariantList m_rows;
    QHash<int, QByteArray> m_roles;
};

// Installs the suite's translation for a locale the way the host does (folder
// ":/languages", name "j5w", separator "-"), before it creates its documents.
class HostTranslation : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // false when no translation file matches the locale: the source texts show
    Q_INVOKABLE bool install(const QString &locale)
    {
        remove();
        if (!m_translator.load(QLocale(locale), QStringLiteral("j5w"), QStringLiteral("-"),
                               QStringLiteral(":/languages"), QStringLiteral(".qm")))
            return false;
        m_installed = QCoreApplication::installTranslator(&m_translator);
        return m_installed;
    }
    Q_INVOKABLE void remove()
    {
        if (!m_installed)
            return;
        QCoreApplication::removeTranslator(&m_translator);
        m_installed = false;
    }

private:
    QTranslator m_translator;
    bool m_installed = false;
};

class QmlDocumentsSetup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        huxResources::initialize(); // the pictures the documents show
        qmlRegisterType<HostRowsModel>("HuxHostModels", 1, 0, "HostRowsModel");
        QVERIFY2(m_tree.isValid(), "no temporary folder");
        const QStringList documents = copyTree(QStringLiteral(HUX_QML_SOURCE_DIR), m_tree.path());
        engine->addImportPath(QStringLiteral(HUX_TEST_SOURCE_DIR "/qml/stubs"));
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("qmlTree"),
                                    QUrl::fromLocalFile(m_tree.path()).toString());
        context->setContextProperty(QStringLiteral("qmlDocuments"), documents);
        context->setContextProperty(QStringLiteral("screenProperties"),
                                    new HostScreenProperties(engine));
        context->setContextProperty(QStringLiteral("hostTranslation"), new HostTranslation(engine));
        // models the host sets; the tests give the documents their own rows
        for (const char *model :
             { "patientModel", "pacsModel", "studiesModel", "seriesModel", "customOrientationModel",
               "customWlModel", "menuLevelModel", "worklistModel", "queryModel", "studyModel",
               "presentationModel", "tagModel", "annotationModel", "jobModel", "meshModel",
               "sessionModel", "nodeModel", "serviceModel", "modelMap" })
            context->setContextProperty(QLatin1String(model), QVariant::fromValue(QVariantList()));
    }

private:
    // copies the tree and returns its documents, by path below the tree
    static QStringList copyTree(const QString &source, const QString &target)
    {
        QStringList documents;
        static const QRegularExpression quick1(QStringLiteral("^import QtQuick 1\\.[01]\\s*$"),
                                               QRegularExpression::MultilineOption);
        QDirIterator files(source, { QStringLiteral("*.qml"), QStringLiteral("*.js") }, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString copy = target + path.mid(source.size());
            QDir().mkpath(QFileInfo(copy).path());
            QFile in(path);
            QFile out(copy);
            if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
                qFatal("cannot copy %s", qPrintable(path));
            QString text = QString::fromUtf8(in.readAll());
            text.replace(quick1, QStringLiteral("import QtQuick 2.0; import HuxQuick1 1.0"));
            out.write(text.toUtf8());
            if (path.endsWith(QLatin1String(".qml")))
                documents << path.mid(source.size() + 1);
        }
        documents.sort();
        return documents;
    }

    QTemporaryDir m_tree;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_huxQmlDocuments, QmlDocumentsSetup)

#include "tst_huxQmlDocuments.moc"
