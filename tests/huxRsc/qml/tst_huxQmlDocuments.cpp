// Runs the QML behaviour tests of the resource tree's documents. The documents
// are Qt Quick 1; this program copies the tree into a temporary folder with
// their "import QtQuick 1.x" lines rewritten for Qt Quick 2 and the Qt Quick 1
// types they use supplied by small stub modules, then runs the tst_*.qml files
// of this folder. The host's context properties are provided here.

#include "huxResources.h"

#include <QAbstractListModel>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTemporaryDir>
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
// made from rows of names and values; the first row names the roles.
class HostRowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    QVariantList rows() const { return m_rows; }
    void setRows(const QVariantList &rows)
    {
        beginResetModel();
        m_rows = rows;
        m_roles.clear();
        if (!rows.isEmpty()) {
            int role = Qt::UserRole + 1;
            for (const QString &name : rows.first().toMap().keys())
                m_roles.insert(role++, name.toUtf8());
        }
        endResetModel();
        emit rowsChanged();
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
    QVariantList m_rows;
    QHash<int, QByteArray> m_roles;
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
