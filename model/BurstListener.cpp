// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/BurstListener.h"

#include <utility>

CBurstListener::CBurstListener(const ICaptureSource& source, Post post, std::function<void()> call,
                               std::function<void()> onNews)
    : m_source(source), m_post(std::move(post)), m_call(std::move(call)),
      m_onNews(std::move(onNews)) {
    m_key = m_source.Listen([this] { News(); });
}

CBurstListener::~CBurstListener() {
    // Waits for news in progress: none reaches this listener once it returns.
    m_source.Unlisten(m_key);
}

void CBurstListener::News() {
    if (m_onNews) {
        m_onNews();
    }
    if (!m_pending.exchange(true)) {
        m_post([this] {
            // Cleared before the call: news arriving while it runs gets a call of its own.
            m_pending = false;
            m_call();
        });
    }
}
