#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "huxTelvoraClientInitDialog.h"

#include "ui_huxTelvoraClientInitDialog.h"

class QButtonGroup;

class huxTelvoraClientInitDialogPrivate
{
    Q_DECLARE_PUBLIC(huxTelvoraClientInitDialog)
public:
    explicit huxTelvoraClientInitDialogPrivate(huxTelvoraClientInitDialog *q);

    void setUpLogo();
    void setUpAboutText();
    void applyStatus();

    huxTelvoraClientInitDialog *q_ptr;
    Ui::huxTelvoraClientInitDialog ui;
    QButtonGroup *sessionStartGroup = nullptr;
    huxTelvoraClientInitDialog::Status status = huxTelvoraClientInitDialog::Idle;
};
