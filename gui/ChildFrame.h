// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame of one waveform view inside the main frame's tabbed area. Its view shares the
// document with the other views that show it; the document ends with the last of them.
// User-interface thread only.

#include <QMdiSubWindow>

#include <functional>
#include <memory>

class CKorvaneDoc;
class CKorvaneView;
class ICaptureSource;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    // Asked before the frame closes; false keeps it open.
    using CloseQuery = std::function<bool(CChildFrame&)>;

    CChildFrame(std::shared_ptr<CKorvaneDoc> doc, const ICaptureSource* source, CloseQuery canClose,
                QWidget* parent = nullptr);
    ~CChildFrame() override;

    CKorvaneDoc& GetDocument() const;
    const std::shared_ptr<CKorvaneDoc>& Document() const;
    CKorvaneView* GetActiveView() const { return m_view.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CloseQuery m_canClose;
    // Its own hold on the document: asked for it while its view is being destroyed (a closing
    // frame's news reaches listeners then), the frame still answers.
    std::shared_ptr<CKorvaneDoc> m_doc;
    // The view holds everything it uses (its share of the document, the editor it calls), so
    // it may go before or after anything else here.
    std::unique_ptr<CKorvaneView> m_view;
};
