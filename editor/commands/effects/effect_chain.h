#pragma once

// The main window's effect chain applied to a selection: the selection's
// copy goes through every active effect of the chain in order and is
// rendered into a new cache that takes its place.

#include "effects/framework/effect_operation.h"

class KRSoundProcessMulti;
class KREditDocument;

class KRChainOperation : public KREffectOperation
{
public:
    explicit KRChainOperation(const KRSoundProcessMulti& chain) : chain_(chain) {}
    const char* GetName() const override { return "Apply Effect Chain"; }
    int Process(LTaskContext* task, LCutListAudio* sound) override;

protected:
    const KRSoundProcessMulti& Chain() const { return chain_; }

private:
    const KRSoundProcessMulti& chain_;
};

// The run step of the "Applying Effects" task: the operation over the
// document's selection; on success the selection end follows the result.
// 0 done, 1 cancelled, 2 failed (the document as it was).
int ApplyEffectsTask(LTaskContext* task, KREffectOperation& operation, KREditDocument& document);
