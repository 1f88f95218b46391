// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the view tests: the application object the widgets need, a paint counter, a
// capture source the tests publish into, and signals with chosen values.

#include "model/CaptureView.h"
#include "model/KorvaneDoc.h"
#include "model/Signal.h"
#include "view/KorvaneView.h"

#include <QApplication>
#include <QEvent>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// Counts the paints of the widgets it is installed on.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
    int paints = 0;
};

inline void EnsureApp() {
    static int argc = 1;
    static char name[] = "test_view";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() == nullptr
                                   ? new QApplication(argc, argv)
                                   : static_cast<QApplication*>(QApplication::instance());
    (void)app;
}

// Publishes a capture of 32-bit words; counts how often the view asks for its number and
// reads it.
class FakeSource : public ICaptureSource {
public:
    // A new capture under number, told to the listeners as the engine tells them.
    void Publish(int32_t newNumber) {
        number = newNumber;
        listeners.Notify();
    }
    uint64_t Listen(std::function<void()> listener) const override {
        return listeners.Add(std::move(listener));
    }
    void Unlisten(uint64_t key) const override { listeners.Remove(key); }

    int32_t PublishedNumber() const override {
        ++polls;
        return number;
    }
    void WithPublished(const std::function<void(const CaptureView&)>& reader) const override {
        ++reads;
        CaptureView v;
        v.data = reinterpret_cast<const uint8_t*>(words.data());
        v.bytes = words.size() * sizeof(uint32_t);
        v.samples = static_cast<int32_t>(words.size());
        v.bitsPerSample = 32;
        v.triggerIndex = static_cast<int32_t>(words.size() / 2);
        v.number = number;
        reader(v);
    }

    std::vector<uint32_t> words;
    int32_t number = 0;
    mutable int polls = 0;
    mutable int reads = 0;
    mutable CaptureListeners listeners;
};

// Appends a signal of the given width holding exactly these values.
inline CSignal& AddSignal(CKorvaneDoc& doc, int32_t numBits, const std::vector<uint32_t>& values,
                          bool expanded = true) {
    CSignal* s = &doc.AppendSignal();
    s->SetField(0, numBits);
    s->m_expanded = expanded;
    s->SetValues(values.data(), static_cast<int32_t>(values.size()));
    CSignal& ref = *s;
    return ref;
}

inline QRgb Pixel(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

// A 1000 x 400 view of a document without signals and without a capture source.
class ViewOnEmptyDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }
    void SetUp() override {
        doc.RemoveAllSignals();
        view.resize(1000, 400);
    }
    QImage Render() { return view.grab().toImage(); }

    std::shared_ptr<CKorvaneDoc> shared = std::make_shared<CKorvaneDoc>();
    CKorvaneDoc& doc = *shared;
    CKorvaneView view{shared, nullptr};
};
