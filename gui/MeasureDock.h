// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Measurements" dock: statistics of the measured row (the selected lane of a bus, else the
// first selected signal, the first when none is) between the markers, or over the whole capture
// while a marker is unset; a histogram of one quantity; and every signal's value at each
// marker. It follows the active view's markers, the selection and each capture when the frame's
// update or the view's news call Refresh; nothing polls. What one slice of a bounded number of
// edges does not finish goes to a measurement on a thread of its own (model/MeasureJob.h), over
// a copy of the row taken in pieces between the window's events, because the signal's values
// are rewritten in place by the next capture; the dock says "Measuring..." meanwhile, and a
// new capture, selection or marker replaces the measurement, whose result is never shown.
// User-interface thread only.

#include "model/SignalStats.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CHistogramWidget;
class CKorvaneDoc;
class CKorvaneView;
class CMeasureJob;
class CSignal;
class QComboBox;
class QDockWidget;
class QLabel;
class QTableWidget;

class CMeasureDock : public QObject {
    Q_OBJECT
public:
    // activeView names what is measured: the active frame's view, or null.
    CMeasureDock(QWidget* window, std::function<CKorvaneView*()> activeView);
    ~CMeasureDock() override;

    QDockWidget* Dock() const { return m_dock; }
    QLabel* Heading() const { return m_heading; }
    QTableWidget* Statistics() const { return m_stats; }
    QTableWidget* Values() const { return m_values; }
    QTableWidget* AtMarkers() const { return m_atMarkers; }
    QComboBox* QuantityBox() const { return m_quantity; }
    CHistogramWidget* HistogramView() const { return m_histogram; }
    // Whether a measurement is still being walked.
    bool Measuring() const { return m_walker != nullptr || m_job != nullptr; }
    // Whether the one under way runs on a thread of its own.
    bool MeasuringAside() const { return m_job != nullptr; }

    // Edges taken in the window's thread before a walk goes to a thread of its own: well
    // under a millisecond of work.
    static constexpr int64_t kEdgesPerSlice = int64_t{1} << 15;
    // Samples of the row copied for it between two of the window's events: about a
    // millisecond of reading.
    static constexpr int32_t kCopyPerSlice = int32_t{1} << 20;

public slots:
    // The active view, its markers or its document changed: measures again when what is
    // measured differs, and only while the dock is shown.
    void Refresh();

private:
    // What a measurement depends on; a new one starts whenever it changes.
    struct Key {
        const CKorvaneDoc* doc = nullptr;
        uint64_t revision = 0;
        const CSignal* signal = nullptr;
        int32_t lane = -1;
        int32_t first = 0;
        int32_t last = -1;
        int32_t marker1 = -1;
        int32_t marker2 = -1;
        int quantity = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    Key KeyNow(CKorvaneView*& view, const CSignal*& signal) const;
    void Start(const CSignal& signal, int32_t lane);
    void Continue();
    // Walks one slice; true when the measurement is complete and shown.
    bool Slice();
    // Shows the histogram and the heading of a complete measurement.
    void Complete();
    // The job's result, when it is the measurement asked for now.
    void TakeJob(uint64_t generation);
    void ShowStatistics();
    void ShowAtMarkers(const CKorvaneView* view);
    void FillQuantities(bool bit);
    void JumpTo(int32_t sample);
    const RunStats& Chosen() const;
    QString Label(double samples, Quantity quantity) const;

    std::function<CKorvaneView*()> m_activeView;
    QDockWidget* m_dock = nullptr;
    QLabel* m_heading = nullptr;
    QTableWidget* m_stats = nullptr;
    QTableWidget* m_values = nullptr;
    QTableWidget* m_atMarkers = nullptr;
    QComboBox* m_quantity = nullptr;
    CHistogramWidget* m_histogram = nullptr;
    bool m_quantitiesForBit = true;

    Key m_key;
    bool m_measured = false; // m_key's measurement is shown
    std::unique_ptr<CRunWalker> m_walker;
    std::unique_ptr<CMeasureJob> m_job;
    uint64_t m_jobGeneration = 0;    // tells a finished job's news from an older one's
    uint64_t m_valuesGeneration = 0; // of the signal's summary when the copy began
    bool m_histogramPass = false;
    bool m_continuePending = false;
    BitStats m_bits;
    BusStats m_bus;
    bool m_isBit = true;
    Histogram m_bins; // filled by the walker of the histogram pass
    std::optional<double> m_period;
    QString m_name;
};
