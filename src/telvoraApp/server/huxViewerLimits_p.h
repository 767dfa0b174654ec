#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

/*!
 * What a session server grants the clients of its session: how many may be
 * in it at once, the master (its first client) included, and the largest
 * frame rate and bandwidth a client that joined the master's session gets,
 * whatever it asks for. Every viewer's frames cost the host a grab and an
 * encode, so joined viewers must not take the master's frame rate away.
 */
struct huxViewerLimits
{
    int maxClients = 4;
    int joinedMaxFrameRate = 30; // frames per second
    int joinedMaxBandwidth = 20000; // kbit/s

    /*!
     * The settings maxViewersPerSession, maxJoinedViewerFramesPerSecond and
     * maxJoinedViewerBandwidth of section telvora. A value out of range is
     * bounded, with a warning: at least one client (the master), and a frame
     * rate and bandwidth within what the server takes of any client.
     */
    static huxViewerLimits fromSettings();
};
