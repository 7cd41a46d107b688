// The native ad panel: what it asks for and how it fills the panel.
#include <gtest/gtest.h>

#include "ads/native_ads_script.h"
#include "engine/ui.h"
#include "tests/ads_world.h"

namespace {

// A panel set up as a scene would: both canvas groups faded out, the icon switched off.
std::string panelScene(bool active) {
    // The argument is spliced in as a bare JSON true or false. The two alphas differ (0.2 on Fade,
    // 0.0 on the panel's own group) and every label reads "placed", so a test can tell a part left
    // alone from one that was written.
    return std::string(R"({"objects": [
      {"name": "Fade", "components": [{"type": "CanvasGroup", "alpha": 0.2}]},
      {"name": "Panel", "active": )") +
           (active ? "true" : "false") + R"(, "components": [
         {"type": "CanvasGroup", "alpha": 0.0},
         {"type": "NativeAdsScript",
          "nativeAdCanvas": "@Fade", "nativeAdIconImage": "@Panel/Icon",
          "nativeAdChoicesAdImage": "@Panel/Choices", "nativeAdHeadingText": "@Panel/Heading",
          "nativeAdAdvertiserText": "@Panel/Advertiser", "nativeAdStoreText": "@Panel/Store",
          "nativeAdBodyText": "@Panel/Body"}],
       "children": [
         {"name": "Icon", "active": false, "components": [{"type": "RawImage"}]},
         {"name": "Choices", "components": [{"type": "RawImage"}]},
         {"name": "Heading", "components": [{"type": "Text", "text": "placed"}]},
         {"name": "Advertiser", "components": [{"type": "Text", "text": "placed"}]},
         {"name": "Store", "components": [{"type": "Text", "text": "placed"}]},
         {"name": "Body", "components": [{"type": "Text", "text": "placed"}]}]}]})";
}

// gtest builds a new fixture for each test, so loads, log lines and simulator settings start
// afresh. The pointers stay null until open() has run, and the helpers below it rely on them.
struct NativeAdsTest : ::testing::Test {
    AdsWorld w;
    rp::GameObject* panel = nullptr;
    NativeAdsScript* script = nullptr;

    // Loads begin in here, so a test that changes fill or content for the first load must do so
    // before the call. ASSERT macros return without a value, which is why this is void and leaves
    // its results in the members.
    void open(bool active) {
        ASSERT_TRUE(w.openScene("Native", panelScene(active)));
        panel = w.engine->findObject("Panel");
        ASSERT_NE(panel, nullptr);
        script = panel->GetComponent<NativeAdsScript>();
        ASSERT_NE(script, nullptr);
    }
    std::string text(const char* child) { return panel->findChild(child)->GetComponent<rp::Text>()->text; }
    float fadeAlpha() { return w.engine->findObject("Fade")->GetComponent<rp::CanvasGroup>()->alpha; }
    float ownAlpha() { return panel->GetComponent<rp::CanvasGroup>()->alpha; }
    rp::GameObject* icon() { return panel->findChild("Icon"); }
};

// Looked for in the log, so the asterisks and uneven spaces matter.
const std::string kLoaded = "****************Native Ad  ----   loaded***********";

TEST_F(NativeAdsTest, ALoadedAdFillsEveryPartAndRaisesBothCanvases) {
    open(true);
    // Created active: one load at creation, one at activation.
    EXPECT_EQ(w.sim->loadsStarted(), 2);
    w.advance(0.6);
    EXPECT_EQ(w.count(kLoaded), 2);
    EXPECT_TRUE(icon()->activeSelf());
    // Default content is what the simulator serves unless a test edits w.sim->nativeContent.
    const rp::mobileads::NativeAdContent c;
    EXPECT_EQ(text("Heading"), c.headline);
    EXPECT_EQ(text("Advertiser"), c.advertiser);
    EXPECT_EQ(text("Store"), c.store);
    EXPECT_EQ(text("Body"), c.body);
    EXPECT_EQ(icon()->GetComponent<rp::RawImage>()->texture.name, c.iconTexture);
    EXPECT_EQ(panel->findChild("Choices")->GetComponent<rp::RawImage>()->texture.name, c.adChoicesTexture);
    EXPECT_FLOAT_EQ(fadeAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(ownAlpha(), 1.0f);
    // Both loads were started and both logged success, so 2 - 2 leaves none pending.
    EXPECT_EQ(script->loadsInFlight(), 0u);

    // The SDK tracks the icon, logo, headline and body, in that order; not advertiser or store.
    using V = rp::mobileads::NativeAd::View;
    const auto& views = script->currentAd()->registeredViews();
    // Must stop the test on a mismatch, since the loop below indexes entries 0 to 3.
    ASSERT_EQ(views.size(), 4u);
    const std::pair<V, const char*> want[] = {
        {V::Icon, "Icon"}, {V::AdChoices, "Choices"}, {V::Headline, "Heading"}, {V::Body, "Body"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(views[i].first, want[i].first);
        EXPECT_EQ(views[i].second.get(), panel->findChild(want[i].second));
    }
}

TEST_F(NativeAdsTest, APanelThatNeverGetsAnAdStaysAsPlaced) {
    w.sim->setFill(false);
    open(true);
    w.advance(0.6);
    // One failure for each of the two loads that open(true) starts.
    EXPECT_EQ(w.count("Native ad failed to load: No fill from ad server."), 2);
    EXPECT_FALSE(icon()->activeSelf());
    EXPECT_FLOAT_EQ(fadeAlpha(), 0.2f);
    EXPECT_FLOAT_EQ(ownAlpha(), 0.0f);
    EXPECT_EQ(text("Heading"), "placed");
    // No retry until the panel is activated again.
    w.advance(3.0);
    EXPECT_EQ(w.sim->loadsStarted(), 2);
}

TEST_F(NativeAdsTest, MissingTextsLeaveTheirLabelsEmpty) {
    // Cleared before open(). The labels start as "placed", so an empty one proves it was
    // overwritten, not skipped.
    w.sim->nativeContent.advertiser.clear();
    w.sim->nativeContent.store.clear();
    open(true);
    w.advance(0.6);
    EXPECT_EQ(text("Advertiser"), "");
    EXPECT_EQ(text("Store"), "");
    EXPECT_EQ(text("Heading"), rp::mobileads::NativeAdContent{}.headline);
}

TEST_F(NativeAdsTest, ReactivationAsksForAFreshAdAndTheOldOneStaysUntilItArrives) {
    open(false);
    EXPECT_EQ(w.sim->loadsStarted(), 1) << "an inactive panel loads once, at creation";
    w.advance(0.6);
    // Filled while inactive: a load under way still completes.
    EXPECT_EQ(text("Heading"), rp::mobileads::NativeAdContent{}.headline);
    panel->SetActive(true);
    // One load at creation plus one for this activation.
    EXPECT_EQ(w.sim->loadsStarted(), 2);
    w.sim->nativeContent.headline = "Second ad";
    panel->SetActive(false);
    panel->SetActive(true);
    // Switching off starts nothing; switching on again adds the third load, even with the second
    // still pending.
    EXPECT_EQ(w.sim->loadsStarted(), 3);
    // No time has passed since the new requests, so the first ad's headline and raised canvas must
    // still show.
    EXPECT_EQ(text("Heading"), rp::mobileads::NativeAdContent{}.headline);
    EXPECT_FLOAT_EQ(fadeAlpha(), 1.0f);
    w.advance(0.6);
    EXPECT_EQ(text("Heading"), "Second ad");
}

TEST_F(NativeAdsTest, APanelDestroyedWhileLoadingIsLeftAlone) {
    open(true);
    panel->Destroy();
    // Lets a frame go by after Destroy() before the pending loads have time to finish. From here
    // the panel and script pointers must not be used, so only the log is checked.
    w.frames(1);
    w.advance(0.6);
    EXPECT_EQ(w.count(kLoaded), 0);
}

}  // namespace
