#pragma once

#include "huxTestPictures.h"
#include "messageRecorder.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace codecTest {

//! Runs a Debian tool to its end; false (and a test warning) when it fails.
bool runTool(const QString &program, const QStringList &arguments);

} // namespace codecTest
