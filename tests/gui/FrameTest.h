// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only: each test gets a main window of its own, shown offscreen, over settings that
// start and end empty.

#include "app/KorvaneAppCore.h"
#include "gui/MainFrame.h"
#include "tests/gui/GuiTest.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

class FrameTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    void SetUp() override {
        QSettings().clear();
        m_frame = std::make_unique<CMainFrame>(m_core);
        m_frame->show();
    }
    void TearDown() override {
        m_frame.reset();
        QSettings().clear();
    }

    CKorvaneAppCore m_core;
    std::unique_ptr<CMainFrame> m_frame;
};
