#pragma once
// The frame of one waveform view inside the main frame's tabbed area. It shares its
// document with the other frames that show it; the document ends with the last of them.
// User-interface thread only.

#include <QMdiSubWindow>

#include <functional>
#include <memory>

class CKorvaneDoc;
class CKorvaneView;
class ICaptureSource;
class ISignalEditor;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    // Asked before the frame closes; false keeps it open.
    using CloseQuery = std::function<bool(CChildFrame&)>;

    CChildFrame(std::shared_ptr<CKorvaneDoc> doc, const ICaptureSource* source, CloseQuery canClose,
                QWidget* parent = nullptr);
    ~CChildFrame() override;

    CKorvaneDoc& GetDocument() const { return *m_doc; }
    const std::shared_ptr<CKorvaneDoc>& Document() const { return m_doc; }
    CKorvaneView* GetActiveView() const { return m_view.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::shared_ptr<CKorvaneDoc> m_doc;
    CloseQuery m_canClose;
    // What a double-click on a name and "Edit..." open.
    std::unique_ptr<ISignalEditor> m_editor;
    // Declared last so that it goes first, before the editor it calls and this frame's share
    // of the document it reads; Qt would delete it only after both.
    std::unique_ptr<CKorvaneView> m_view;
};
