#pragma once
// Memory of its own for decoded pictures that are kept a while (the frames kept
// for steps back): equal slots in one mapping, reused as copies come back.
//
// Keeping the decoder's own buffers instead makes its pool allocate a fresh
// (zeroed) buffer for every frame decoded meanwhile; faulting in a few hundred
// megabytes of new 4 KiB pages costs more than decoding the GOP on some
// machines (virtual ones above all). The mapping here asks for huge pages; its
// slots are reused from one run of kept frames to the next, and the mapping of
// a store that is gone is kept for the next store (one per process) until
// releaseSpare.

#include <cstddef>

#include "av_ptr.h"
#include "prefault.h"

namespace ff {

struct FrameMapping;

class FrameStore {
public:
    FrameStore() = default;
    ~FrameStore();
    FrameStore(FrameStore const&) = delete;
    FrameStore& operator=(FrameStore const&) = delete;

    // Bytes one copy of a picture like `frame` takes (0: not a picture that can be copied).
    static size_t bytesFor(AVFrame const* frame);

    // A copy of `frame` (pixels and properties) in a slot of a mapping that holds
    // `slots` pictures like it; a new mapping when the picture's size or the
    // count changed. When every slot is taken (copies still held elsewhere) the
    // copy goes to ordinary memory. Null when the picture cannot be copied or
    // memory cannot be had.
    FramePtr copy(AVFrame const* frame, int slots);

    // Makes the mapping for `slots` pictures like `sample` ahead of the copies,
    // and faults in the first `copies` slots on a thread of its own while the
    // caller decodes what comes before them. Copies may follow at once.
    void prepare(AVFrame const* sample, int slots, int copies);
    // The copies are made: what prepare has not faulted in yet is left to them.
    void endPrepare();

    // Lets go of the mapping; once the last copy from it is freed it becomes the
    // process's spare (or is unmapped when the spare is larger).
    // Stops faulting in first.
    void release();

    // Frees the spare mapping, and those of the stores released before this
    // call whose copies are still held, once they come back. Returns how many
    // mappings it freed now (0 or 1).
    static unsigned releaseSpare();

private:
    bool usePool(size_t slotBytes, int slots);  // the pool for such slots, new if need be

    PoolPtr pool_;
    FrameMapping* mapping_ = nullptr;  // the pool's, while it is held
    size_t slotBytes_ = 0;
    int slots_ = 0;
    Prefault prefault_;  // into mapping_'s slots; stopped before the pool changes
};

}  // namespace ff
