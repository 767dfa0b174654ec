#pragma once

#include "huxSettings.h"
#include "huxcore_export.h"

#include <QObject>
#include <QScopedPointer>

class huxSettingsManagerPrivate;

/*!
 * The settings store: values addressed by huxSettings::Setting constants,
 * kept in INI files (a section is an INI group).
 *
 * Two levels: the user's own file (settings.ini in huxStorage::settingsDirectory())
 * and a read-only file for every user (settings.ini in
 * huxStorage::systemSettingsDirectory()). A read looks at the target level
 * first, then at the more general levels, then takes the setting's default.
 *
 * The user's file may hold passwords: it is its owner's alone (mode 0600, in
 * a folder of mode 0700, both made so before the first write; an existing
 * file or folder that others may read is closed to them). A symbolic link
 * or a file of another user in its place is neither read nor written, with
 * a warning.
 *
 * Every call is thread-safe. settingsChanged() is emitted in the calling
 * thread, after the lock is released, once for each real change.
 */
class HUXCORE_EXPORT huxSettingsManager : public QObject
{
    Q_OBJECT
public:
    // The process-wide store: made on first use by any thread, it belongs to
    // the application's thread and is deleted with the application; never null.
    static huxSettingsManager *instance();

    // A store on the given files (the process-wide one uses the standard
    // locations). systemFile may be empty: no shared level.
    explicit huxSettingsManager(const QString &userFile, const QString &systemFile = QString(),
                                QObject *parent = nullptr);
    ~huxSettingsManager() override;

    // The stored value converted to the default's type. With useDefault, an
    // unset setting reads as its default; otherwise (or without a default) it
    // reads as an invalid QVariant.
    //
    // A text written by hand without quotes and holding a comma comes out of
    // the INI file as a list of its parts; a setting whose default is a text
    // reads it as one text again, its parts joined with "," (the spaces
    // around each comma are lost: quotes keep them). A setting whose default
    // is a list (sessionServerPrograms) reads the list.
    QVariant value(const huxSettings::Setting &setting, bool useDefault = true) const;
    int valueAsInt(const huxSettings::Setting &setting, bool useDefault = true) const;
    // The value as the file has it, as text: a list joined with ",", and a
    // number or flag as written, also where it is none (the caller checks
    // it; value() would give the default instead). Unset, with useDefault:
    // the default as text.
    QString valueAsString(const huxSettings::Setting &setting, bool useDefault = true) const;
    bool valueAsBool(const huxSettings::Setting &setting, bool useDefault = true) const;

    // Stores the value at the target level and writes the file at once. With
    // notify, settingsChanged() follows when the value read back changes.
    // False when the target level is read-only or lies below the setting's level.
    bool setValue(const huxSettings::Setting &setting, const QVariant &value, bool notify = true);

    void setTargetLevel(huxSettings::Setting::eLevel level);
    huxSettings::Setting::eLevel targetLevel() const;

    QString fileName(huxSettings::Setting::eLevel level) const;

signals:
    void settingsChanged(const QString &section, const QString &key, const QVariant &value);

private:
    Q_DECLARE_PRIVATE(huxSettingsManager)
    QScopedPointer<huxSettingsManagerPrivate> d_ptr;
};
