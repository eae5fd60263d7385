#pragma once

// The podcast-feed writer: encodes an MP3 beside the feed (the feed's name
// with ".mp3") and, once that is complete, writes an RSS 2.0 feed that
// publishes it under "RSSEncode"/"RootURL". The MP3 is written to its own
// hidden sibling and renamed only after the feed is written, so a failed
// save keeps an existing MP3 as well as an existing feed.

#include "audio/io/save/mp3_file_sink.h"

#include <string>

// The feed text: title, root URL, enclosure URL and MP3 length, every
// inserted text XML-escaped, lines ending in CR LF.
std::string BuildPodcastFeed(const char* title, const char* rootUrl, const char* mp3Name, int64_t mp3Length);

class LRssPodcastSink : public LMP3FileSink
{
public:
    LRssPodcastSink(const std::string& feedPath, const std::string& feedTarget, const std::string& mp3Temp,
                    const std::string& mp3Target, const char* rootUrl, const MP3EncoderSettings* settings,
                    uint32_t rate, uint8_t channels);
    ~LRssPodcastSink() override;

    void Finish() override;

private:
    std::string feedPath_, feedTarget_, mp3Temp_, mp3Target_, rootUrl_;
    bool feedDone_ = false;
};

// The save registry's rss slot: stored MP3 settings and root URL.
void CreateRssPodcastSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels);
