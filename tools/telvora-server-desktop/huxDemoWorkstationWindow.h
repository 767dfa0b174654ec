#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTableWidget;

/*!
 * The demo workstation window a session server shows and serves: a list of
 * fictitious patients with a search field, study buttons on the right, a
 * scrollable report and a touch panel. A status line tells what the last
 * remote action did.
 */
class huxDemoWorkstationWindow : public QWidget
{
    Q_OBJECT
public:
    explicit huxDemoWorkstationWindow(QWidget *parent = nullptr);

private:
    QWidget *createPatientPanel();
    QWidget *createActionPanel();
    QWidget *createReport();
    void filterPatients(const QString &text);
    void reportAction(const QString &action);

    QTableWidget *m_patients = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_status = nullptr;
};
