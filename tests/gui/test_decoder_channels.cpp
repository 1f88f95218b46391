// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder dialog offers the document's one-bit signals by name beside each channel's bit,
// picks the signal named as a channel for a new decoder (in any case, by id or name), hands the
// other channels the bits no name took, and keeps the bit and the name in step.

#include "gui/DecoderDialog.h"
#include "tests/gui/GuiTest.h"

#include <QComboBox>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

DecoderInfo Decoder(const std::string& id, std::vector<DecoderChannel> channels) {
    DecoderInfo d;
    d.id = id;
    d.name = id;
    d.inputs = {"logic"};
    d.channels = std::move(channels);
    return d;
}

template <class W> W* Named(QWidget& dialog, const QString& name) {
    for (W* w : dialog.findChildren<W*>())
        if (w->accessibleName() == name)
            return w;
    ADD_FAILURE() << "no " << name.toStdString();
    return nullptr;
}

TEST(DecoderChannels, ByNameBesideTheBits) {
    EnsureGuiApplication();
    const DecoderChannel scl{"scl", "SCL", "clock", true}, sda{"sda", "SDA", "data", true};
    EXPECT_EQ(BitByName(sda, {{"clk", 3}, {"Sda", 5}}), 5);
    EXPECT_EQ(BitByName(DecoderChannel{"rx", "RX", "", false}, {{"RX ", 9}}), 9);
    EXPECT_EQ(BitByName(scl, {{"sclk", 3}}), -1);

    CDecoderDialog dialog(nullptr, {Decoder("i2c", {scl, sda})}, 0xFFFFFFFF, std::nullopt, "i2c",
                          {{"SDA", 0}, {"clk", 3}});
    QSpinBox* sclBit = Named<QSpinBox>(dialog, "Channel SCL");
    QSpinBox* sdaBit = Named<QSpinBox>(dialog, "Channel SDA");
    QComboBox* sclName = Named<QComboBox>(dialog, "Signal for channel SCL");
    ASSERT_TRUE(sclBit && sdaBit && sclName);
    // sda by its name on bit 0; scl takes the first bit no name took.
    EXPECT_EQ(sdaBit->value(), 0);
    EXPECT_EQ(sclBit->value(), 1);
    EXPECT_EQ(sclName->currentText(), "(by bit)");
    EXPECT_EQ(dialog.StackText(), "i2c:scl=1:sda=0");
    // Choosing a signal sets the bit; a bit of a signal shows its name.
    sclName->setCurrentIndex(sclName->findText("clk (bit 3)"));
    emit sclName->activated(sclName->currentIndex());
    EXPECT_EQ(sclBit->value(), 3);
    sclBit->setValue(0);
    EXPECT_EQ(sclName->currentText(), "SDA (bit 0)");
    EXPECT_EQ(dialog.StackText(), "i2c:scl=0:sda=0");
}

} // namespace
