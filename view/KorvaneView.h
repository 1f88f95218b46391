#pragma once
// The waveform view of one document window: takes each new capture from its source into the
// document's signals on a 10 ms timer and paints them. It owns no signal data.
// User-interface thread only; the source's lock is held only while the signals copy.

#include <QTimer>
#include <QWidget>

class CKorvaneDoc;
class ICaptureSource;
class QPrinter;

class CKorvaneView : public QWidget {
    Q_OBJECT
public:
    // source may be null: the document is then shown without ever taking a capture.
    CKorvaneView(CKorvaneDoc& doc, const ICaptureSource* source, QWidget* parent = nullptr);

    CKorvaneDoc& GetDocument() const { return m_doc; }

    // Draws the one printed page on printer, which must be set up and valid.
    void PrintPage(QPrinter& printer);
    void OnFilePrint();
    void OnFilePrintPreview();
    // The document changed under the view: repaint.
    void OnUpdate();

signals:
    // A new capture was taken into the document's signals.
    void captureTaken();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnTimer();

    CKorvaneDoc& m_doc;
    const ICaptureSource* m_source;
    int32_t m_lastCapture = 0;
    QTimer m_timer;
};
