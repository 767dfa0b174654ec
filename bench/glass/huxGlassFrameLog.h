#pragma once

#include <QHash>
#include <QList>
#include <QString>

/*!
 * The frame time lines ("telvora.frames", see huxFrameTimeLog.h) of one
 * session: the session server's and the client's, put together by frame, and
 * what they say of the frame that answered an input.
 */
class huxGlassFrameLog
{
public:
    //! The work stages of one frame on its way to the screen, in ms.
    struct Stages
    {
        double render = 0; //!< the host's render of its window into the texture
        //! the server's grab, with its look at whether the picture changed (from the
        //! render's end, when the grab waited for it)
        double grab = 0;
        double encode = 0;
        double wire = 0; //!< from the encoded frame to the client having the whole packet
        double decode = 0; //!< from there to the picture in the view's record
        double draw = 0; //!< the view's drawing, until the window system has it
        double sum() const { return render + grab + encode + wire + decode + draw; }
    };
    //! Where the rest of an input's time went, in ms: what the floor leaves out.
    struct Waits
    {
        //! from the input to the host's render of its answer: the input's way
        //! to the served window and that window's own handling of it
        double beforeRender = 0;
        double tick = 0; //!< from the render to the grab: the server's frame clock
        double toView = 0; //!< from the hand-over to the view's drawing
        double toScreen = 0; //!< from the drawing's end to the pixels' change
    };

    //! Reads the lines of the session server's log (any other lines are skipped).
    void addServerLines(const QString &text);
    //! Reads the lines of the client's log.
    void addClientLines(const QString &text);

    /*!
     * The stages of the frame that the screen showed when its pixels changed
     * at glassUs, after an input at inputUs (both on the monotonic clock):
     * the last frame whose drawing began by then, which must have come after
     * the input. False when the lines do not tell.
     */
    bool answerStages(qint64 inputUs, qint64 glassUs, Stages *stages, Waits *waits) const;

    //! The client's input to picture times, as it logged them (ms), in order.
    QList<double> clientInputToPicture() const { return m_inputToPicture; }
    //! The figure of the client's statistics in its last totals line; -1 when none.
    double clientStatisticsFigure() const { return m_statisticsFigure; }

private:
    struct Frame
    {
        qint64 generation = -1;
        qint64 grab = -1, encodeStart = -1, encodeEnd = -1;
        qint64 received = -1, handedOver = -1;
    };
    struct Showing
    {
        quint32 frame;
        qint64 start, end;
    };
    struct Render
    {
        qint64 start, end;
    };

    QHash<quint32, Frame> m_frames;
    QHash<qint64, Render> m_renders; // by the texture's generation
    QList<Showing> m_showings; // in the order logged
    QList<double> m_inputToPicture;
    double m_statisticsFigure = -1;
};
