#include "huxGlassFrameLog.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

double ms(qint64 fromUs, qint64 toUs)
{
    return double(toUs - fromUs) / 1000.0;
}

// Every match of pattern in text, one per line.
template<typename Handle>
void forEachLine(const QString &text, const QRegularExpression &pattern, Handle handle)
{
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext())
        handle(matches.next());
}

} // namespace

void huxGlassFrameLog::addServerLines(const QString &text)
{
    static const QRegularExpression rendered(
        QStringLiteral("texture (\\d+) rendered (\\d+) (\\d+)$"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression encoded(
        QStringLiteral("frame (\\d+) of texture (\\d+) grab (\\d+) encode (\\d+) (\\d+)$"),
        QRegularExpression::MultilineOption);
    forEachLine(text, rendered, [this](const QRegularExpressionMatch &match) {
        m_renders.insert(match.captured(1).toLongLong(),
                         { match.captured(2).toLongLong(), match.captured(3).toLongLong() });
    });
    forEachLine(text, encoded, [this](const QRegularExpressionMatch &match) {
        Frame &frame = m_frames[match.captured(1).toUInt()];
        frame.generation = match.captured(2).toLongLong();
        frame.grab = match.captured(3).toLongLong();
        frame.encodeStart = match.captured(4).toLongLong();
        frame.encodeEnd = match.captured(5).toLongLong();
    });
}

void huxGlassFrameLog::addClientLines(const QString &text)
{
    static const QRegularExpression received(QStringLiteral("frame (\\d+) received (\\d+)$"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression handedOver(QStringLiteral("frame (\\d+) handed over (\\d+)$"),
                                               QRegularExpression::MultilineOption);
    static const QRegularExpression shown(QStringLiteral("frame (\\d+) shown (\\d+) (\\d+)$"),
                                          QRegularExpression::MultilineOption);
    static const QRegularExpression inputToPicture(QStringLiteral("input to picture (\\d+) ms$"),
                                                   QRegularExpression::MultilineOption);
    static const QRegularExpression statistics(
        QStringLiteral("Session statistics:.*; Input to picture: ([0-9.]+) ms"));
    forEachLine(text, received, [this](const QRegularExpressionMatch &match) {
        m_frames[match.captured(1).toUInt()].received = match.captured(2).toLongLong();
    });
    forEachLine(text, handedOver, [this](const QRegularExpressionMatch &match) {
        m_frames[match.captured(1).toUInt()].handedOver = match.captured(2).toLongLong();
    });
    forEachLine(text, shown, [this](const QRegularExpressionMatch &match) {
        m_showings.append({ match.captured(1).toUInt(), match.captured(2).toLongLong(),
                            match.captured(3).toLongLong() });
    });
    forEachLine(text, inputToPicture, [this](const QRegularExpressionMatch &match) {
        m_inputToPicture.append(match.captured(1).toDouble());
    });
    forEachLine(text, statistics, [this](const QRegularExpressionMatch &match) {
        m_statisticsFigure = match.captured(1).toDouble();
    });
}

bool huxGlassFrameLog::answerStages(qint64 inputUs, qint64 glassUs, Stages *stages,
                                    Waits *waits) const
{
    const Showing *answer = nullptr;
    for (const Showing &showing : m_showings) {
        if (showing.start <= glassUs)
            answer = &showing;
    }
    if (!answer)
        return false;
    const auto frame = m_frames.constFind(answer->frame);
    if (frame == m_frames.cend() || frame->received < inputUs || frame->grab < 0
        || frame->handedOver < 0)
        return false;
    const auto render = m_renders.constFind(frame->generation);
    if (render == m_renders.cend())
        return false;
    stages->render = ms(render->start, render->end);
    // a tick that began while the host rendered waited for the texture: its
    // grab counts from the moment the picture was there
    stages->grab = ms(std::max(frame->grab, render->end), frame->encodeStart);
    stages->encode = ms(frame->encodeStart, frame->encodeEnd);
    stages->wire = ms(frame->encodeEnd, frame->received);
    stages->decode = ms(frame->received, frame->handedOver);
    stages->draw = ms(answer->start, answer->end);
    waits->beforeRender = ms(inputUs, render->start);
    waits->tick = std::max(0.0, ms(render->end, frame->grab));
    waits->toView = ms(frame->handedOver, answer->start);
    waits->toScreen = ms(answer->end, glassUs);
    // times that do not follow each other are not one frame's
    return stages->render >= 0 && stages->grab >= 0 && stages->encode >= 0 && stages->wire >= 0
        && stages->decode >= 0 && stages->draw >= 0;
}
