// The trade windows in the three languages: every text exists and fits its
// control; with VANTOR_SHOT_DIR set, a picture of each window is written
// there as trade-<window>-<eng|fre|ger>.LBM.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/cursor.hpp"
#include "base/font.hpp"
#include "base/format.hpp"
#include "base/picture.hpp"
#include "base/screen.hpp"
#include "screens/trade_windows.hpp"
#include "screens/trade_windows_test_support.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// Indexed by the language number given to UseLanguage; the names also end up in the picture file
// names and in the failure trace.
constexpr const char* kLanguageNames[3] = {"eng", "fre", "ger"};
// A text that contains this counts as missing from the string table.
constexpr const char* kMissing = "STRING NOT FOUND";

// The text with its bytes above 127 as \xNN, for the failure messages.
std::string Shown(const std::string& text) {
    std::string out;
    // The bytes are read as unsigned char so that the comparison with 128 also works where char is
    // signed. A byte of 0xE9 comes out as the four characters \xe9.
    for (unsigned char c : text) {
        if (c < 128) {
            out += static_cast<char>(c);
        } else {
            char code[8];
            FormatText(code, sizeof code, "\\x%02x", c);
            out += code;
        }
    }
    return out;
}

class TradeWindowsLayoutTest : public TradeWindowsTest {
  protected:
    // Every control of the subtree shows a text that exists and fits.
    void ExpectFits(Element* root, const std::string& where) {
        // Walks the children depth first. The root itself isn't checked, and the walk goes on
        // below a control even when ExpectFitsOne returns early for it.
        for (Element* e = root->FirstChild(); e != nullptr; e = e->NextSibling()) {
            ExpectFitsOne(e, where);
            ExpectFits(e, where);
        }
    }
    void ExpectFitsOne(Element* e, const std::string& where) {
        // Asked before Button because all the items of a choice have to fit, not just the one
        // showing. The room for a text is the width less 17 pixels.
        if (auto* choice = dynamic_cast<ChoiceButton*>(e)) {
            for (int i = 0; i < choice->ItemCount(); ++i) {
                const std::string& text = choice->Item(i)->text;
                EXPECT_EQ(text.find(kMissing), std::string::npos) << where;
                EXPECT_LE(TextWidth(text.c_str(), choice->Style()), choice->Width() - 17)
                    << where << ": \"" << Shown(text) << "\"";
            }
            return;
        }
        if (auto* button = dynamic_cast<Button*>(e)) {
            const std::string text = button->Text();
            EXPECT_EQ(text.find(kMissing), std::string::npos) << where;
            EXPECT_LE(TextWidth(text.c_str(), button->Style()), button->Width() - 2)
                << where << ": \"" << Shown(text) << "\"";
            return;
        }
        // A spin box has no text to measure here; any children it has are still visited by
        // ExpectFits.
        if (dynamic_cast<SpinBox*>(e) != nullptr) return;
        auto* label = dynamic_cast<Label*>(e);
        if (label == nullptr) return;
        const std::string text = label->Text();
        EXPECT_EQ(text.find(kMissing), std::string::npos) << where;
        Window* window = label->GetWindow();
        // ASSERT leaves only this function, so the walk goes on with the next control after a
        // failure.
        ASSERT_NE(window, nullptr);
        const Rect extent = label->TextExtent();
        // Lines of their own may wrap, but stay inside the window and above
        // the buttons; every other text keeps to one line.
        const bool wraps = label->Id() == kDealInfoLine || label->Id() == kDealStatusLine ||
                           label->Id() == kAnswerStockLines || label->GetRect().y0 == 35;
        // A wrapped label is measured by the lower edge of its text: at most 193 for the info and
        // status lines of the deal window, at most the window's height for the other two cases.
        if (wraps) {
            EXPECT_LE(extent.y1, label->Id() == kAnswerStockLines || label->GetRect().y0 == 35
                                     ? window->Height()
                                     : 193)
                << where << ": \"" << Shown(text) << "\"";
        } else {
            // The wrap width counts where one is set, otherwise the label's own width.
            EXPECT_LE(TextWidth(text.c_str(), label->Style()),
                      label->WrapWidth() > 0 ? label->WrapWidth() : label->Width())
                << where << ": \"" << Shown(text) << "\"";
        }
    }

    void Shoot(const std::string& window, int language) {
        Frame();
        // Runs even when no pictures are wanted: what was drawn piece by piece must equal a full
        // redraw, which fails if a change was not invalidated.
        EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
        const char* dir = std::getenv("VANTOR_SHOT_DIR");
        if (dir == nullptr || *dir == '\0') return;
        ASSERT_EQ(SaveScreenshot(), 0);
        // SaveScreenshot names its file by a counter, so the name is rebuilt from it; a counter of
        // 7 gives SCREEN07.LBM in the current directory.
        char name[32];
        FormatText(name, sizeof name, "SCREEN%02d.LBM", ScreenshotCounter());
        const std::filesystem::path target =
            std::filesystem::path(dir) /
            ("trade-" + window + "-" + kLanguageNames[language] + ".LBM");
        // The result isn't tested here because copy_file sets the same error variable; a directory
        // that couldn't be made shows up as a failed copy.
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        std::filesystem::copy_file(name, target, std::filesystem::copy_options::overwrite_existing,
                                   error);
        EXPECT_FALSE(error) << target << ": " << error.message();
        // Copying and then removing also works when the target directory is on another file
        // system, where a rename would fail. A failed removal is ignored.
        std::filesystem::remove(name, error);
    }

    // The game's colours (the palette of the map's texture picture) under
    // the fixture's background pattern.
    void UseGamePalette() {
        ASSERT_EQ(LoadImage(kComposeSurface, "STexture.LBM", 0), kImageLoaded);
        WriteDac(ShadowPalette(), 0, 256);
        uint8_t* background = GetDrawBuffer(kBackgroundSurface)->pixels;
        // The values stay between 16 and 215 and so fit a byte. Pixel 1407 gives 1407 / 7 = 201
        // and 1407 / 640 = 2; 203 % 200 = 3, so it becomes 19.
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
            background[i] = static_cast<uint8_t>(16 + (i / 7 + i / 640) % 200);
        // Replaces the picture that was loaded for its palette, so that the surfaces start from
        // the same pattern.
        CopyBuffer(kComposeSurface, kBackgroundSurface, nullptr);
        CopyBuffer(kScreenSurface, kBackgroundSurface, nullptr);
    }

    // The agreements of every kind the home colony takes part in.
    void StoreOneOfEachKind() {
        Stored(tradeMotherBuy, 0, home_, 0, 10, kGoods, kAgreementStanding);
        Stored(tradeMotherSell, 0, home_, 0, 10, kMetal, kAgreementFailed);
        Stored(tradeNativeTrade, 0, home_, 0, 3, kWoods, 0);
        Stored(tradeTributeGive, 0, home_, 1, 10, kCrops, kAgreementAwaiting);
        Stored(tradeTributeDemand, 0, home_, 1, 9999, kMetal, kAgreementAccepted);
        Stored(tradeTributeBarter, 0, home_, 1, 9999, kGoods, 0);
        Stored(tradeInternal, 0, home_, 0, 10, kWoods, kAgreementStanding);
        // Stored has no argument for the partner's colony, so it is set afterwards on the last
        // table entry. The supply must therefore be the last one stored.
        AgreementTable::SetPartnerColonyAt(AgreementTable::GetCount() - 1, second_->GetId());
    }
};

TEST_F(TradeWindowsLayoutTest, EveryWindowFitsItsTextsInEachLanguage) {
    UseGamePalette();
    for (int language = 0; language < 3; ++language) {
        SCOPED_TRACE(kLanguageNames[language]);
        UseLanguage(language);
        SetPlayerName(0, "Wilhelmina");
        SetPlayerName(1, "Bartholomew");
        // Each language starts from empty tables, windows and commands; otherwise the agreements
        // of the language before would still be listed.
        AgreementTable::Clear();
        ResetTradeTables();
        ResetWindowManager();
        ClearCommandQueue();
        StoreOneOfEachKind();
        // Twelve lines of 12 pixels from 28 end at 172, so the whole list fits the window's 200
        // and each line is measured. slot % 5 takes the goods through 0 to 4.
        for (int slot = 0; slot < 12; ++slot) {
            ASSERT_EQ(AddShipment(kShipmentAgreement, 1, 10 + slot, slot % 5, 9999, 11, 0, -1,
                                  home_->GetId()),
                      1);
        }
        // The agreements and the incoming goods.
        OpenColonyTradeWindows(home_->GetId());
        ExpectFits(Open(kAgreementsWindowId), "agreements");
        ExpectFits(Open(kShipmentsWindowId), "shipments");
        Shoot("agreements", language);
        // The deal window of every kind, with the largest amounts.
        NewDealPressed(nullptr, 0);
        // Counting down leaves kind 0 chosen at the end, which the "deal" picture after the loop
        // relies on.
        for (int kind = kAgreementTypes - 1; kind >= 0; --kind) {
            ChooseKind(kind);
            if (ChoiceButton* partner = Deal<ChoiceButton>(kDealPartnerChoice))
                partner->SelectKey(1);
            // More than most kinds allow; the box holds it to the kind's limit, so the largest
            // amounts are what gets measured.
            if (SpinBox* amount = Deal<SpinBox>(kDealAmountSpin)) amount->SetValue(10000);
            ExpectFits(Open(kDealWindowId), std::string("deal ") + std::to_string(kind));
            if (kind == tradeTributeBarter) Shoot("exchange", language);
        }
        Deal<ChoiceButton>(kDealGoodsChoice)->SelectKey(kGoods);
        Deal<SpinBox>(kDealAmountSpin)->SetValue(10);
        Shoot("deal", language);
        // Every status line.
        for (uint8_t status = 1; status < kDealStatusCount; ++status) {
            if (status == 13) continue;
            TextItem item;
            item.x = 10;
            item.y = 132;
            item.width = 380;
            item.style = 11;
            // The status is added to the key itself, so the texts follow "TREa" in the order of
            // the status values. They are measured directly, without bringing about each
            // situation, against the same lower edge of 193 as above.
            item.text = GetString(StringKey("TREa") + status);
            EXPECT_LE(MeasureTextItem(&item)->y1, 193) << int{status};
        }
        // Changing an agreement.
        DealButtonPressed(nullptr, kDealButtonCancel);
        Frame();
        ModifyAgreementPressed(nullptr, AgreementTable::GetIdAt(0));
        ExpectFits(Open(kDealWindowId), "modify");
        Shoot("modify", language);
        // Proposes the agreement again, since modifying had cancelled it.
        DealButtonPressed(nullptr, kDealButtonCancel);
        Frame();
        // The incoming goods in front.
        ShowIncomingShipments();
        Shoot("shipments", language);
        // The answer window of each proposal.
        CloseAllWindows();
        // Relies on the three kinds between players having consecutive values. Player 1 proposes
        // here, so that player 0 is the one to answer.
        for (uint8_t type = tradeTributeGive; type <= tradeTributeBarter; ++type) {
            TradeAgreement a = Stored(type, 1, other_, 0, 9999, kGoods, kAgreementAwaiting);
            AgreementTable::GetById(a.id, &a);
            ASSERT_EQ(OpenProposalAnswer(nullptr, a.id), 1);
            ExpectFits(Open(kAnswerWindowId), "answer " + std::to_string(type));
            if (type == tradeTributeBarter) Shoot("answer", language);
        }
        CloseAllWindows();
    }
}

}  // namespace
}  // namespace vantor
