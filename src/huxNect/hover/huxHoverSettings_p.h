#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QVeltapTouchDataController.h"
#include "huxNect_export.h"
#include "huxSettingValueAs.h"
#include "huxVeltaptouchSettings.h"

#include <QString>
#include <QVariant>

class QAbstractVeltapTouchController;

/*!
 * The stored settings of a hover data controller: the advanced settings it
 * hands its producer (a Parameters value and three more numbers), and the
 * requested sensor id and the screen calibration, each kept in the settings
 * store under the keys of the controller's role (Primary or Secondary).
 *
 * A value: reading and saving go to huxSettingsManager's user settings.
 */
class HUXNECT_TEST_EXPORT huxHoverSettings
{
public:
    using Name = QVeltapTouchDataController::ScreenSettingsNames;
    using Role = QVeltapTouchDataController::ControllerType;
    using Parameters = huxSettings::Veltaptouch::Parameters;
    using ScreenCalibration = huxSettings::Veltaptouch::ScreenCalibration;

    //! The setting \a name; invalid for an unknown name.
    QVariant value(Name name) const;
    //! Sets \a name to \a value converted to the setting's type; nothing for an unknown name.
    void setValue(Name name, const QVariant &value);
    Parameters parameters() const { return m_parameters; }

    //! The advanced settings stored for \a role (defaults where none are).
    void read(Role role);
    bool save(Role role) const;

    static QString readRequestedSensorId(Role role);
    static bool saveRequestedSensorId(Role role, const QString &id);
    static ScreenCalibration readCalibration(Role role);
    static bool saveCalibration(Role role, const ScreenCalibration &calibration);

    /*!
     * Hands the advanced settings to \a producer: thresholds, tilt, distance,
     * view direction, segmentation, filters, history, integration time,
     * amplitude threshold and hand area.
     */
    void applyTo(QAbstractVeltapTouchController *producer) const;

private:
    struct Location;
    static Location locationOf(Name name);

    Parameters m_parameters;
    int m_historySize = 0;
    int m_integrationTime = 4000;
    int m_amplitudeThreshold = 0;
};
