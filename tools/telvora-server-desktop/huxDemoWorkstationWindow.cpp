#include "huxDemoWorkstationWindow.h"

#include "huxDemoTouchArea.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

struct DemoPatient
{
    const char *name;
    const char *patientId;
    const char *birthDate;
    const char *study;
};

// Fictitious patients; any likeness to real persons is coincidental.
const DemoPatient demoPatients[] = {
    { "Sample^Anna", "DEMO-0001", "1961-03-14", "CT Thorax" },
    { "Example^Ben", "DEMO-0002", "1975-07-02", "MR Knee left" },
    { "Testperson^Clara", "DEMO-0003", "1989-11-23", "CR Chest" },
    { "Placeholder^David", "DEMO-0004", "1953-01-30", "CT Head" },
    { "Dummy^Eva", "DEMO-0005", "2001-05-09", "US Abdomen" },
    { "Fictional^Frank", "DEMO-0006", "1968-09-17", "MR Spine lumbar" },
    { "Mock^Greta", "DEMO-0007", "1994-12-05", "MG Screening" },
    { "Specimen^Hugo", "DEMO-0008", "1947-04-21", "CT Pelvis" },
};

} // namespace

huxDemoWorkstationWindow::huxDemoWorkstationWindow(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(tr("Telvora demo workstation"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(createPatientPanel(), 0, 0);
    layout->addWidget(createActionPanel(), 0, 1);
    layout->addWidget(createReport(), 1, 0);
    auto *touchArea = new huxDemoTouchArea(this);
    layout->addWidget(touchArea, 1, 1);
    m_status = new QLabel(tr("Ready"), this);
    m_status->setObjectName(QStringLiteral("status"));
    layout->addWidget(m_status, 2, 0, 1, 2);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 3);
    layout->setRowStretch(1, 2);

    connect(touchArea, &huxDemoTouchArea::touchSummary, m_status, &QLabel::setText);
}

QWidget *huxDemoWorkstationWindow::createPatientPanel()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    m_search = new QLineEdit(panel);
    m_search->setPlaceholderText(tr("Search patient"));
    layout->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this, &huxDemoWorkstationWindow::filterPatients);

    m_patients = new QTableWidget(int(std::size(demoPatients)), 4, panel);
    m_patients->setHorizontalHeaderLabels(
        { tr("Patient"), tr("Patient ID"), tr("Born"), tr("Study") });
    m_patients->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_patients->setSelectionMode(QAbstractItemView::SingleSelection);
    m_patients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_patients->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < int(std::size(demoPatients)); ++row) {
        const DemoPatient &patient = demoPatients[row];
        const char *const cells[] = { patient.name, patient.patientId, patient.birthDate,
                                      patient.study };
        for (int column = 0; column < 4; ++column)
            m_patients->setItem(row, column,
                                new QTableWidgetItem(QString::fromLatin1(cells[column])));
    }
    m_patients->selectRow(0);
    layout->addWidget(m_patients);
    return panel;
}

QWidget *huxDemoWorkstationWindow::createActionPanel()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    const QStringList actions { tr("Open study"), tr("Compare"), tr("Print"), tr("Close study") };
    for (const QString &action : actions) {
        auto *button = new QPushButton(action, panel);
        connect(button, &QPushButton::clicked, this, [this, action] { reportAction(action); });
        layout->addWidget(button);
    }
    layout->addStretch();
    return panel;
}

QWidget *huxDemoWorkstationWindow::createReport()
{
    auto *scrollArea = new QScrollArea(this);
    auto *report = new QLabel(scrollArea);
    QStringList lines { tr("Report (demo data)"), QString() };
    for (int paragraph = 1; paragraph <= 40; ++paragraph)
        lines << tr("Finding %1: no abnormality in this fictitious demo report.").arg(paragraph);
    report->setText(lines.join(QLatin1Char('\n')));
    report->setMargin(8);
    scrollArea->setWidget(report);
    return scrollArea;
}

void huxDemoWorkstationWindow::filterPatients(const QString &text)
{
    for (int row = 0; row < m_patients->rowCount(); ++row) {
        const bool matches = m_patients->item(row, 0)->text().contains(text, Qt::CaseInsensitive)
            || m_patients->item(row, 1)->text().contains(text, Qt::CaseInsensitive);
        m_patients->setRowHidden(row, !matches);
    }
}

void huxDemoWorkstationWindow::reportAction(const QString &action)
{
    const QList<QTableWidgetItem *> selected = m_patients->selectedItems();
    const QString patient = selected.isEmpty() ? tr("no patient") : selected.first()->text();
    m_status->setText(tr("%1: %2").arg(action, patient));
    // on standard error, so that whoever started the server sees remote clicks arrive
    qInfo().noquote() << "Demo action:" << m_status->text();
}
