#pragma once

#include "huxCommandLine.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSize>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

struct huxClientScreen;

/*!
 * The session settings of the client program, gathered at start-up from its
 * command line, the settings store and the system's broker-host value, with
 * the program's defaults where none of them says anything.
 *
 * The program first asks commandLineRefusal() whether it can use the command
 * line at all; fromArguments() reads one that it accepted (a value it would
 * refuse counts there as not given).
 */
struct huxTelvoraClientOptions
{
    using Parameter = QPair<QString, QString>;

    /*!
     * arguments: the command line, the program first. systemBrokerHost: the
     * broker host an administrator set for the machine; empty when none.
     * Reads the process-wide settings store.
     */
    static huxTelvoraClientOptions fromArguments(const QStringList &arguments,
                                                 const huxClientScreen &screen,
                                                 const QString &systemBrokerHost);

    /*!
     * Why the program must not start with this command line (the program
     * first); empty when it may. Refused: an option the program does not read
     * (the framework's included), a word where no value belongs, a
     * "--decoder", "--accel" or "--device" that names none of their values, a
     * port that is not a port (1 to 65535: "--port", a broker port in
     * "--query"), a "--hostname" that names no host (empty or blank),
     * "--join" without a session id, and a "--size",
     * "--screen-size", "--fps", "--bandwidth" or "--dpi" that is missing or
     * cannot be used (a size with a side outside 1..8191, a rate of 0 ...),
     * "--no-broker" without a usable "--admission-file" and that file without
     * "--no-broker", a "--pin-fingerprint" that is no SHA-256 fingerprint, a
     * "--ca-certificate" file without a certificate, "--plain" with either of
     * those, "--user" without a name, "--password-file" without "--user" or
     * with a file it cannot use (one that others may read or write, a link, a
     * pipe), and either with "--no-broker". An option given more than once
     * is checked in every occurrence (the program takes the first value, but
     * a bad value is refused wherever it stands). Needs no settings and no
     * screen.
     */
    static QString commandLineRefusal(const QStringList &arguments);

    /*!
     * Every option the program reads, the framework's among them, for the
     * suite's command-line reader (huxCommandLine::Parser with
     * FrameworkOptions::ProgramListed), in the order of the usage text. An
     * option's value is the one given with its first occurrence.
     */
    static QList<huxCommandLine::Option> commandLineOptions();

    //! "WxH" with both sides in 1..8191; fallback for anything else.
    static QSize parseSize(const QString &text, const QSize &fallback);

    bool bypassBroker = false;
    //! With bypassBroker, the secret read from "--admission-file".
    QByteArray admissionSecret;
    //! The login for a broker that asks for one ("--user"); empty: none given.
    QString userName;
    //! The first line of "--password-file"; null when none was given.
    QString password;
    QString brokerHost;
    int brokerPort = 0;
    //! The unencrypted protocol ("--plain" or the setting): no certificate is checked.
    bool plainProtocol = false;
    //! The site's CA ("--ca-certificate" or the setting); empty: none given.
    QList<QSslCertificate> caCertificates;
    //! A fingerprint every server must show ("--pin-fingerprint" or the setting); empty: none.
    QByteArray pinnedFingerprint;
    //! Why the trust settings cannot be used (a CA file without a certificate ...); empty when they can.
    QString trustProblem;
    int decoderType = 0; //!< a huxVideoDecoderWorker::DecoderType number
    int accelerationType = 2; //!< a huxAbstractVideoDecoder::AccelerationType number
    int maxFrameRate = 0; //!< always above 0
    bool fixedFrameRate = false;
    int bandwidth = 0; //!< kbit/s, always above 0
    bool fixedBandwidth = false;
    QSize clientScreenSize; //!< device pixels
    QSize clientSize; //!< device pixels
    double clientDpi = 0;
    bool direct3D = false;
    QString clientType;
    bool fullScreen = false;
    //! Show the connect dialog first; false: connect at once.
    bool dialogMode = true;
    bool updateCheck = true;
    //! The session id given with "--join"; set (maybe empty) only when joining.
    bool joinsSession = false;
    QString joinSessionId;
    //! The framework's patient, study, series, display-list and annotation options given.
    QList<Parameter> frameworkParameters;
    //! The items of the "--query" address that are not the broker's host or port.
    QList<Parameter> queryItems;
};
