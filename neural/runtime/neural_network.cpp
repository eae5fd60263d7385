/*
 * Runs a list of layers in order and moves their weights to and from a model file. The layers are
 * wired to each other's arrays, so running them in list order is what carries data from the input
 * to the output layer. Saving wraps each layer in its own chunk and replaces the old file only
 * after the new one is complete. Loading hands the chunks out by position, so the layer order at
 * save and load must agree.
 */
#include "neural/runtime/neural_network.h"

#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_writer.h"
#include "core/threads/task_context.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

NeuralNetwork::NeuralNetwork(uint64_t size) : inputSize(size)
{
    if (size > 0)
        input.Allocate(size);
}

bool NeuralNetwork::IsComplete() const
{
    if (inputSize > 0 && !input.Get())
        return false;
    if (layers.empty())
        return false;
    for (const auto& layer : layers)
        if (!layer->IsComplete())
            return false;
    return true;
}

void NeuralNetwork::Forward()
{
    if (!IsComplete())
        return;
    for (auto& layer : layers)
        layer->Forward();
}

void NeuralNetwork::SetInput(const float* values, uint64_t count)
{
    if (!values || count != inputSize || !input.Get())
        return;
    memcpy(input.Get(), values, count * sizeof(float));
}

float NeuralNetwork::Run(const float* values, uint64_t count)
{
    // A count that differs from inputSize leaves the earlier input in place, and the layers then
    // run on that.
    SetInput(values, count);
    Forward();
    if (!outputLayer || outputLayer->UnitCount() == 0 || outputLayer->outputSize == 0 || !outputLayer->GetOutput())
        return 0.0f;
    return outputLayer->GetOutput()[0];
}

int NeuralNetwork::ForwardWithProgress(LTaskContext* task, const float* values, uint64_t count)
{
    SetInput(values, count);
    if (!IsComplete())
        return kNeuralOk;
    for (size_t k = 0; k < layers.size(); ++k) {
        layers[k]->Forward();
        // The task is asked only after a layer has finished, so a cancel waits for the running
        // layer. With 4 layers the first one reports 0.25.
        if (task && task->IsCancelled())
            return kNeuralCancelled;
        if (task)
            task->SetProgress(double(k + 1) / double(layers.size()));
    }
    return kNeuralOk;
}

int NeuralNetwork::SaveLayers(LTaskContext* task, LSDFWriter* writer)
{
    for (auto& layer : layers) {
        if (task && task->IsCancelled())
            return kNeuralCancelled;
        writer->BeginContainer(kNeuralLayerChunk);
        layer->Save(writer);
        writer->EndContainer(kNeuralLayerChunk);
    }
    return writer->Usable() ? kNeuralOk : kNeuralFailed;
}

int NeuralNetwork::SaveToFile(LTaskContext* task, const char* path)
{
    return WriteNeuralModelFile(task, path, [&](LSDFWriter* writer) { return SaveLayers(task, writer); });
}

int WriteNeuralModelFile(LTaskContext* task, const char* path, const std::function<int(LSDFWriter*)>& write)
{
    if (task)
        task->SetStatusText(kNeuralSavingStatus, 0);
    if (!path || !*path)
        return kNeuralFailed;
    // Readers hold a shared lock on the file; while one does, it stays.
    LFileHandle old(open(path, O_RDONLY | O_CLOEXEC));
    // A path that does not exist yet has nothing to lock and goes on. Otherwise old stays in scope
    // until the return, so the lock covers both the writing and the rename.
    if (old.IsOpen() && flock(old.Descriptor(), LOCK_EX | LOCK_NB) != 0)
        return kNeuralFailed;
    const std::string temp = MakeSiblingTempFile(path);
    if (temp.empty())
        return kNeuralFailed;
    int result;
    {
        // This inner scope ends the writer and then its file handle before the temporary file is
        // renamed or removed.
        LFileHandle file(open(temp.c_str(), O_RDWR | O_CLOEXEC));
        LSDFWriter writer;
        if (!file.IsOpen() || !writer.Open(&file, kSDFTypeNeuralModel, kSDFFlagsDefault)) {
            result = kNeuralFailed;
        } else {
            result = write(&writer);
            // Success from write is not enough: the writer must still be usable and must close
            // without error. After a failed or cancelled write Close is not called, since the file
            // is about to be unlinked.
            if (result == kNeuralOk && (!writer.Usable() || !writer.Close()))
                result = kNeuralFailed;
        }
    }
    if (result != kNeuralOk) {
        unlink(temp.c_str());
        return result;
    }
    return CommitSiblingFile(temp.c_str(), path) ? kNeuralOk : kNeuralFailed;
}

int ReadNeuralModelFile(LTaskContext* task, const char* path, const std::function<int(LSDFReader*)>& read)
{
    if (task)
        task->SetStatusText(kNeuralLoadingStatus, 0);
    if (!path || !*path)
        return kNeuralFailed;
    LFileHandle file(OpenLocked(path, O_RDONLY | O_CLOEXEC, 0, LOCK_SH, 0));
    if (!file.IsOpen())
        return kNeuralFailed;
    LBufferedFile buffered(file.Descriptor());
    LSDFReader reader;
    if (!reader.Open(&buffered, kSDFTypeNeuralModel))
        return kNeuralFailed;
    int result = read(&reader);
    reader.CheckTrailer();
    return result;
}

// With wholeRoot the walk starts at the root and runs to its end, so a surplus layer chunk is met
// and refused. Without it the walk resumes where the reader stands and stops once the last layer
// is filled, leaving later chunks to the next network.
int NeuralNetwork::LoadLayersFrom(LTaskContext* task, LSDFReader* reader, bool wholeRoot)
{
    LSDFChunkIterator it;
    bool more = wholeRoot ? reader->BeginRoot(&it) : reader->ContinueRoot(&it);
    size_t next = 0;
    if (!wholeRoot && next == layers.size())
        return more && it.Current().id == kNeuralLayerChunk ? kNeuralFailed : kNeuralOk;
    for (; more; more = it.Next()) {
        if (task && task->IsCancelled())
            return kNeuralCancelled;
        const LSDFChunk chunk = it.Current();
        if (chunk.id != kNeuralLayerChunk)
            continue;
        // Three layers and a fourth layer chunk arrive here with next at 3, which fails the load.
        if (next >= layers.size())
            return kNeuralFailed;
        int result = layers[next++]->Load(reader, chunk);
        if (result != kNeuralOk)
            return result;
        // Leave the reader at the chunk's end, where the next network goes on.
        if (!reader->Skip(chunk))
            return kNeuralFailed;
        if (!wholeRoot && next == layers.size())
            return kNeuralOk;
    }
    // The walk also ends when the reader breaks or the file runs out of chunks; either one leaves
    // the network only partly filled.
    if (!reader->Usable() || next < layers.size())
        return kNeuralFailed;
    return kNeuralOk;
}

int NeuralNetwork::LoadLayers(LTaskContext* task, LSDFReader* reader)
{
    return LoadLayersFrom(task, reader, false);
}

int NeuralNetwork::LoadFromFile(LTaskContext* task, const char* path)
{
    int result = ReadNeuralModelFile(task, path, [&](LSDFReader* reader) { return LoadLayersFrom(task, reader, true); });
    if (result == kNeuralOk && !IsComplete())
        return kNeuralFailed;
    return result;
}
