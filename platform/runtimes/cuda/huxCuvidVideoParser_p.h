#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the nvcuvidStandIn API. It may change without notice.
//

#include <ffnvcodec/dynlink_cuda.h>
#include <ffnvcodec/dynlink_nvcuvid.h>

#include <cstdint>
#include <map>

struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;

class huxCuvidVideoParserPrivate
{
public:
    explicit huxCuvidVideoParserPrivate(const CUVIDPARSERPARAMS &parserParams);
    ~huxCuvidVideoParserPrivate();

    bool openParser();
    void closeParser();
    // the H.264 decoder whose output order is the display order
    bool openOrderer();
    void closeOrderer();
    // hands a decoded picture to the orderer and shows what it gives out
    void order(const unsigned char *accessUnit, int size, const CUVIDPARSERDISPINFO &display);
    // shows every picture the orderer still holds back
    void flushOrderer();
    // shows the pictures in decoding order, without the orderer, or with it
    void useDecodingOrder(bool inDecodingOrder);
    void showOrderedPictures();
    void show(CUVIDPARSERDISPINFO display);
    // runs libavcodec's parser over the bytes, delivering every picture it completes
    void feed(const unsigned char *data, size_t size, std::int64_t timestamp);
    // delivers the picture still held by libavcodec's parser
    void drain();
    void deliver(const unsigned char *accessUnit, int size, std::int64_t timestamp);
    bool deliverSequence();
    CUVIDEOFORMAT describeSequence() const;
    bool progressivePicture() const;
    void fail(CUresult result);

    CUVIDPARSERPARAMS params;
    AVCodecParserContext *parser = nullptr;
    AVCodecContext *codec = nullptr;
    std::int64_t pendingBytes = 0; // given to libavcodec's parser, not yet delivered
    bool sequenceDelivered = false;
    CUVIDEOFORMAT sequence;
    unsigned int surfaceCount;
    unsigned int pictureCount = 0;
    AVCodecContext *orderer = nullptr;
    AVPacket *orderPacket = nullptr;
    AVFrame *orderedPicture = nullptr;
    std::int64_t decodedPictures = 0; // decoding-order number of the next picture
    std::map<std::int64_t, CUVIDPARSERDISPINFO> waitingForDisplay; // by decoding-order number
    // The sequence shows its pictures as they are decoded: the orderer, which
    // would decode every picture a second time, is not needed.
    bool decodingOrder = false;
    CUresult result = CUDA_SUCCESS; // the first failure of the running parse
};
