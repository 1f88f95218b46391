// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's buffers: a filled buffer becomes a shared capture without a copy, comes back
// when the last reference goes (the largest kept), and a capture may outlive the pool.

#include "link/CapturePool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

CaptureBuffer Filled(int32_t bytes, int32_t number) {
    CaptureBuffer b;
    b.data = std::make_unique<uint8_t[]>(size_t(bytes));
    b.size = bytes;
    b.samples = bytes / 4;
    b.bitsPerSample = 32;
    b.number = number;
    b.triggerIndex = b.samples / 2;
    return b;
}

TEST(CapturePool, HandsTheBufferOverAndTakesItBackWhenTheLastReferenceGoes) {
    CCapturePool pool;
    CaptureBuffer b = Filled(4096, 65535);
    const uint8_t* bytes = b.data.get();
    CapturePtr c = pool.Publish(b, 42, {});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Data(), bytes);
    EXPECT_EQ(c->Serial(), 42u);
    EXPECT_EQ(c->Number(), 65535);
    EXPECT_EQ(c->Bytes(), 4096u);
    EXPECT_EQ(c->TriggerIndex(), 512);
    EXPECT_EQ(b.data, nullptr);

    CapturePtr reader = c; // a document still shows it
    c.reset();
    EXPECT_EQ(pool.Kept(), 0u);
    reader.reset();
    ASSERT_EQ(pool.Kept(), 1u);
    const CaptureBuffer again = pool.Take();
    EXPECT_EQ(again.data.get(), bytes);
    EXPECT_EQ(again.size, 4096);
    EXPECT_EQ(pool.Take().data, nullptr); // none left: the assembler allocates
}

TEST(CapturePool, KeepsTheLargestAndACaptureMayOutliveIt) {
    CapturePtr late;
    {
        CCapturePool pool;
        for (int32_t bytes : {1024, 8192, 2048, 4096}) {
            CaptureBuffer b = Filled(bytes, 1);
            pool.Publish(b, 1, {}).reset();
        }
        EXPECT_EQ(pool.Kept(), CCapturePool::kKept);
        EXPECT_EQ(pool.Take().size, 8192);
        EXPECT_EQ(pool.Take().size, 4096);
        CaptureBuffer b = Filled(1024, 2);
        late = pool.Publish(b, 2, {});
    }
    late.reset(); // its bytes are freed, not given back to a pool that has gone
}

} // namespace
