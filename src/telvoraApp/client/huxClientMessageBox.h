#pragma once

#include "telvoraApp_export.h"

#include <QString>

#include <functional>

/*!
 * A message the streaming client puts in front of the user in a box that
 * must be closed before the client goes on: a failed connection or the end
 * of a session.
 *
 * exec() shows it as a modal QMessageBox without parent with one OK button
 * and returns once the user closed it. Keys that would close it (Return,
 * Enter, Space, Escape) are ignored while they repeat, and for the box's
 * first KeyGuardMs: a key still down from what the user did before the box
 * came up (the Return that started the program or pressed Connect) must not
 * close it unread. Whoever wants the boxes elsewhere (a
 * test, a host without a screen) hands a huxClientMessageBoxPresenter to the
 * controller instead.
 */
class TELVORAAPP_EXPORT huxClientMessageBox
{
public:
    enum Kind {
        Warning,
        //! An information box with the program's window icon and a fixed size.
        SessionClosed,
        //! A question with Yes and No (No by default): whether to trust a server's certificate.
        TrustQuestion,
    };

    static constexpr int KeyGuardMs = 750;

    huxClientMessageBox(Kind kind, const QString &title, const QString &text);

    Kind kind() const { return m_kind; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }

    void exec() const;
    //! For a TrustQuestion: shows the box and tells whether the user answered Yes.
    bool ask() const;

private:
    Kind m_kind;
    QString m_title;
    QString m_text;
};

//! Shows a box and returns once it is done with; runs in the GUI thread.
using huxClientMessageBoxPresenter = std::function<void(const huxClientMessageBox &)>;
//! Asks a TrustQuestion and returns the answer (true for Yes); runs in the GUI thread.
using huxClientQuestionPresenter = std::function<bool(const huxClientMessageBox &)>;
