#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "huxTelvoraClientInitDialog.h"

#include "huxHeldKeyFilter.h"
#include "ui_huxTelvoraClientInitDialog.h"

#include <QDeadlineTimer>
#include <QPointer>

class QButtonGroup;
class QLabel;
class QTimer;

class huxTelvoraClientInitDialogPrivate
{
    Q_DECLARE_PUBLIC(huxTelvoraClientInitDialog)
public:
    explicit huxTelvoraClientInitDialogPrivate(huxTelvoraClientInitDialog *q);

    void setUpLogo();
    void setUpAboutText();
    void applyStatus();
    void setUpFailureLine();
    void setUpButtons();
    //! Connect enabled and the default button while it can be pressed; disabled, no default, else.
    void setConnectPressable(bool pressable);

    huxTelvoraClientInitDialog *q_ptr;
    Ui::huxTelvoraClientInitDialog ui;
    QButtonGroup *sessionStartGroup = nullptr;
    huxTelvoraClientInitDialog::Status status = huxTelvoraClientInitDialog::Idle;
    QLabel *failureLabel = nullptr;
    QTimer *holdTicker = nullptr; //!< counts the held Connect down
    QDeadlineTimer holdEnd { QDeadlineTimer(0) };
    huxHeldKeyFilter heldKeys; //!< a held Return presses Connect once
    //! Where the focus went when Connect, which had it, could no longer be pressed.
    QPointer<QWidget> focusTakenFromConnect;
};
