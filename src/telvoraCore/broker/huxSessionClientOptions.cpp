#include "huxSessionClientOptions.h"

#include "huxClientOfBroker.h"
#include "huxCommandLine.h"
#include "huxLogText.h"

const QStringList &huxSessionClientOptions::allowedKeys()
{
    static const QStringList keys = [] {
        QStringList allowed;
        for (const char *key :
             { huxClientOfBroker::OPTPARAM_CLIENT_VERSION(),
               huxClientOfBroker::OPTPARAM_MIN_SERVER_VERSION(), huxClientOfBroker::OPTPARAM_DPI(),
               huxClientOfBroker::OPTPARAM_ROOM_ID(), huxClientOfBroker::OPTPARAM_SCREEN_SIZE(),
               huxClientOfBroker::OPTPARAM_SESSION_ID(), huxClientOfBroker::OPTPARAM_SIZE() })
            allowed << QLatin1String(key);
        // the client program hands them on under their names without "--"
        namespace opt = huxCommandLine::opt;
        for (const QString &option : { opt::patientId(), opt::studyUid(), opt::seriesUid(),
                                       opt::displayList(), opt::redirectAnnotationsToFile() })
            allowed << huxCommandLine::optionName(option);
        return allowed;
    }();
    return keys;
}

QString huxSessionClientOptions::refusal(const QMap<QString, QVariant> &options)
{
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        if (!allowedKeys().contains(it.key()))
            return QStringLiteral("The broker does not take the option %1")
                .arg(huxLogText::quoted(it.key()));
    }
    return QString();
}
