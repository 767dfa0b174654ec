#pragma once

// Names of the sections of the settings store. Every library that includes
// this header holds its own copy of each name (namespace-scope const objects
// have internal linkage), built when the library is loaded. The comparison
// with a signalled section is exact and case-sensitive.

#include <QString>
#include <QVariant>

const QString databaseSectionName = QStringLiteral("database");
const QString loggingSectionName = QStringLiteral("logging");
const QString cdromSectionName = QStringLiteral("cdrom");
const QString reconciliationSectionName = QStringLiteral("reconciliation");
const QString systemSectionName = QStringLiteral("system");
const QString cloudSectionName = QStringLiteral("cloud");
const QString accountsSectionName = QStringLiteral("accounts");
const QString startupSectionName = QStringLiteral("startup");
const QString dicomSectionName = QStringLiteral("dicom");
const QString prefetchingSectionName = QStringLiteral("prefetching");
const QString agendaSectionName = QStringLiteral("agenda");
const QString readersSectionName = QStringLiteral("readers");
const QString viewerSectionName = QStringLiteral("viewer");
const QString windowingPresetSectionName = QStringLiteral("windowing_preset");
const QString pluginsSectionName = QStringLiteral("plugins");
const QString kinectSectionName = QStringLiteral("kinect");
const QString veltapSectionName = QStringLiteral("veltap");
const QString nuclearMedicineSectionName = QStringLiteral("nuclear_medicine");
const QString ipcSectionName = QStringLiteral("ipc");
const QString restSectionName = QStringLiteral("rest");
const QString applicationSectionName = QStringLiteral("application");
const QString reportingSectionName = QStringLiteral("reporting");
const QString telvoraSectionName = QStringLiteral("telvora");

// The two flag values as the settings store's files hold them: a flag read
// back from a file is the text "false" or "true", not a bool.
const QVariant falseVariant = QVariant(QStringLiteral("false"));
const QVariant trueVariant = QVariant(QStringLiteral("true"));
