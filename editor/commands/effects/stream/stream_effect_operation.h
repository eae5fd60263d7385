#pragma once

// Effect operations that render a processing stream over the selection: the
// stream is built over the copy of the selection, rendered into a new cache
// and put back in its place. Each operation, one to a header beside this
// one, names itself and turns its fields into the stream of an effect
// processor.

#include "audio/stream/sound_source.h"
#include "effects/framework/effect_operation.h"

class KREditDocument;

class KRStreamEffectOperation : public KREffectOperation
{
public:
    // The effect's stream over the input.
    virtual void CreateStream(LSoundSource& out, const LSoundSource& input) = 0;
    // The stream Process renders; by default the effect's stream.
    virtual void WrapStream(LTaskContext* task, LSoundSource& out, const LSoundSource& input);
    // Renders the wrapped stream over the copy into a new cache and puts it
    // in the copy's place; the copy is unchanged unless 0. A stream that is
    // not ready (no stream for this input) is 2.
    int Process(LTaskContext* task, LCutListAudio* sound) override;

    KREditDocument* document = nullptr; // the document the operation was built for

protected:
    // A stereo stream that is ready.
    static bool IsStereo(const LSoundSource& input);
};
