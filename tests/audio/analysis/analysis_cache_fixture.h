#pragma once

// Real caches for analyzer tests: written through the cache writer into the
// fixture's private cache folder, with a source record over a real file.

#include "../storage/storage_fixture.h"
#include "audio/analysis/analyzer_thread.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "core/files/buffered_file.h"
#include "core/files/sdf_reader.h"

#include <poll.h>
#include <sys/stat.h>

#include <memory>

class AnalysisCacheFixture : public StorageFixture
{
protected:
    void TearDown() override
    {
        lists_.clear();
        StorageFixture::TearDown();
    }

    // Writes interleaved frames into a new cache id; a list of the fixture
    // keeps the id in use.
    uint16_t WriteCache(const std::vector<float>& frames, uint8_t channels, int32_t rate = 44100)
    {
        auto list = std::make_unique<LCutListAudio>();
        uint16_t id;
        {
            LSoundSink sink;
            CreateAudioCacheSink(sink, list.get(), rate, channels);
            id = static_cast<AudioCacheSink*>(sink.Get())->GetCacheId();
            for (size_t at = 0; at < frames.size();) {
                const size_t n = std::min<size_t>(frames.size() - at, 8192u * channels);
                sink->Write(frames.data() + at, static_cast<LSoundTime>(n / channels));
                at += n;
            }
        }
        lists_.push_back(std::move(list));
        return id;
    }

    // A source file on disk and its record in the id's side file.
    std::string MakeSourceFile(const char* name, const char* text = "sound")
    {
        std::string path = root_ + "/" + name;
        WriteBytes(path, std::vector<uint8_t>(text, text + strlen(text)));
        return path;
    }
    void AddSourceRecord(uint16_t id, const std::string& path, uint32_t zero = 0, int64_t timeShift = 0)
    {
        struct stat st
        {
        };
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        LAudInfoAppender writer;
        ASSERT_TRUE(writer.OpenAudInfoForAppend(id));
        writer.BeginChunk(kAudInfoSource, kSDFContainer);
        writer.WriteStringChunk(kAudInfoSourcePath, path.c_str());
        writer.WriteUInt64Chunk(kAudInfoSourceTime, static_cast<uint64_t>(st.st_mtim.tv_sec + timeShift));
        writer.WriteUInt64Chunk(kAudInfoSourceSize, static_cast<uint64_t>(st.st_size));
        writer.WriteUInt32Chunk(kAudInfoSourceZero, zero);
        writer.EndChunk();
        ASSERT_TRUE(writer.CloseAudInfo());
    }

    // The raw body of the first top-level chunk id (or of child childId
    // inside it); empty when absent.
    std::vector<uint8_t> ChunkBody(uint16_t id, uint16_t chunkId, uint16_t childId = 0)
    {
        std::vector<uint8_t> body;
        int fd = open(PathOf(id, ".audinfo").c_str(), O_RDONLY);
        if (fd < 0)
            return body;
        {
            LBufferedFile file(fd);
            LSDFReader reader;
            LSDFChunkIterator it;
            if (reader.Open(&file, kSDFTypeAudioInfo) && reader.BeginRoot(&it)) {
                do {
                    if (it.Current().id != chunkId)
                        continue;
                    if (childId == 0) {
                        reader.ReadData(it.Current(), &body);
                        break;
                    }
                    LSDFChunkIterator children;
                    if (reader.BeginChildren(&children, it.Current())) {
                        do {
                            if (children.Current().id == childId) {
                                reader.ReadData(children.Current(), &body);
                                break;
                            }
                        } while (children.Next());
                    }
                    break;
                } while (it.Next());
            }
        }
        close(fd);
        return body;
    }

    template <class T> static T As(const std::vector<uint8_t>& body)
    {
        T value{};
        if (body.size() == sizeof(T))
            memcpy(&value, body.data(), sizeof(T));
        return value;
    }

    // Waits (without a time-out: a hang is the failure) until a pipe is readable.
    static void AwaitSignal(const LSignalObject& signal)
    {
        pollfd entry{signal.ReadFd(), POLLIN, 0};
        while (poll(&entry, 1, -1) < 0) {
        }
    }

    std::vector<std::unique_ptr<LCutListAudio>> lists_;
};
