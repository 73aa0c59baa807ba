// The driver host: loading a graphics driver with DDI version
// negotiation, enabling and resetting its device in GDI's order, and brush
// realisation through the driver's DrvRealizeBrush.
#include <gtest/gtest.h>
#include <windows.h>
#include <winddi.h>

#include <cstring>

#include "gfxfake_driver.h"
#include "quiv/ddi/driver_host.h"

using namespace quiv::ddi;
using ddi_test::GfxFake;
using ddi_test::kDriverPath;

namespace {

// Runs a Pdev against a fake driver that writes a line for the calls it gets, and compares those
// lines, in order, with the sequence expected. Enabled gives the fake its settings before the
// load, because the version is negotiated during it, then enables the device and its surface and
// hands the Pdev to the test. The tests go on to reset, disable or realise brushes, and read the
// fake's record to see what reached the driver and how often.
class DriverHostTest : public ::testing::Test {
 protected:
  // Declared ahead of fake_, which is built on it: members are constructed in this order and
  // destroyed in the reverse.
  quiv::testing::TestMachine machine_;
  GfxFake fake_{machine_};

  // A fatal failure here makes the test framework skip the test body, so no test runs without its
  // fake driver.
  void SetUp() override { ASSERT_TRUE(fake_.Loaded()); }

  // Returns null after a failed load, hence the callers' own ASSERT_NE. EXPECT is used because
  // ASSERT macros return without a value, which this return type rules out; a failed Enable or
  // EnableSurface is reported and the Pdev still comes back.
  std::unique_ptr<Pdev> Enabled(const char *settings) {
    fake_.Configure(settings);
    DWORD error = 0;
    auto pdev = Pdev::Load(kDriverPath, &error);
    EXPECT_NE(pdev, nullptr) << error;
    if (!pdev) return nullptr;
    DEVMODEW devmode{};
    std::memcpy(devmode.dmDeviceName, u"Fake Printer", sizeof(u"Fake Printer"));
    devmode.dmSize = sizeof devmode;
    // Comes back as orientation=2 in the driver's record, with portrait as 1.
    devmode.dmOrientation = DMORIENT_LANDSCAPE;
    EXPECT_TRUE(pdev->Enable(&devmode, u"Fake Printer", reinterpret_cast<HANDLE>(0x40), u"FILE:"));
    EXPECT_TRUE(pdev->EnableSurface());
    return pdev;
  }
};

// The lowest version accepted here is 0x20000: 0x1ffff, one below it, is turned down with
// ERROR_BAD_DRIVER.
TEST_F(DriverHostTest, NegotiatesTheDdiVersion) {
  struct Case {
    const char *settings;
    bool loads;
  } cases[] = {{"version=0x20000", true}, {"version=0x30000", true}, {"version=0x1ffff", false}, {"refuse=", true}};
  for (const Case &c : cases) {
    fake_.Configure(c.settings);
    DWORD error = 0;
    auto pdev = Pdev::Load(kDriverPath, &error);
    EXPECT_EQ(pdev != nullptr, c.loads) << c.settings;
    if (!c.loads) {
      EXPECT_EQ(error, DWORD(ERROR_BAD_DRIVER));
    }
    // The driver has been called even where its version is then refused, since its answer is what
    // the version is read from.
    ASSERT_FALSE(fake_.Record().empty());
    EXPECT_EQ(fake_.Record()[0], "EnableDriver engine=30000 size=" + std::to_string(sizeof(DRVENABLEDATA)));
  }
  DWORD error = 0;
  EXPECT_EQ(Pdev::Load(u"C:\\WINNT\\system32\\nothere.dll", &error), nullptr);
  // Any non-zero error will do for a missing file; the test does not pin down which.
  EXPECT_NE(error, 0u);
}

TEST_F(DriverHostTest, EnablesResetsAndDisablesInGdisOrder) {
  auto pdev = Enabled("format=1,width=120,height=80,dpi=300");
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->Info().ulHorzRes, 120u);
  EXPECT_EQ(pdev->Info().ulTechnology, ULONG(DT_RASPRINTER));
  EXPECT_EQ(pdev->Palette().mode, ULONG(PAL_INDEXED));
  EXPECT_EQ(std::u16string(EngGetDriverName(pdev->Handle())), kDriverPath);
  EngineSurface *surface = pdev->Surface();
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->so.hdev, pdev->Handle());
  // dhpdev is the driver's own block for the device, while hdev is the engine's handle for it.
  EXPECT_EQ(surface->so.dhpdev, pdev->Block());

  DEVMODEW portrait{};
  portrait.dmSize = sizeof portrait;
  portrait.dmOrientation = DMORIENT_PORTRAIT;
  std::memcpy(portrait.dmDeviceName, u"Fake Printer", sizeof(u"Fake Printer"));
  EXPECT_TRUE(pdev->Reset(&portrait));
  pdev->Disable();
  pdev->Disable();  // once only
  // The first four lines come from Enabled, the next six from Reset, the last two from the first
  // Disable; the second adds none. Reset enables the new device and lets the driver carry state
  // over with ResetPDEV while the old one still exists, and then takes down the old surface before
  // its device. The size of 16 is two ULONGs and an 8-byte pointer.
  std::vector<std::string> want = {
      "EnableDriver engine=30000 size=16",
      "EnablePDEV device=Fake Printer devmode=Fake Printer orientation=2 patterns=6 printer=yes port=FILE:",
      "CompletePDEV",
      "EnableSurface",
      "EnablePDEV device=Fake Printer devmode=Fake Printer orientation=1 patterns=6 printer=yes port=FILE:",
      "ResetPDEV",
      "DisableSurface",
      "DisablePDEV",
      "CompletePDEV",
      "EnableSurface",
      "DisableSurface",
      "DisablePDEV",
  };
  EXPECT_EQ(fake_.Record(), want);
}

TEST_F(DriverHostTest, ARefusedResetKeepsTheOldDevice) {
  auto pdev = Enabled("refuse=ResetPDEV");
  ASSERT_NE(pdev, nullptr);
  // Kept from before the reset, to show that a refusal leaves both the block and the surface in
  // place.
  DHPDEV block = pdev->Block();
  HSURF surface = pdev->SurfaceHandle();
  EXPECT_FALSE(pdev->Reset(nullptr));
  EXPECT_EQ(pdev->Block(), block);
  EXPECT_EQ(pdev->SurfaceHandle(), surface);
  // The new block was given back.
  std::vector<std::string> record = fake_.Record();
  // The enabling lines come first in the record, so the last three belong to the refused reset.
  // DisablePDEV has no DisableSurface ahead of it because the new device had not got a surface
  // yet.
  std::vector<std::string> tail(record.end() - 3, record.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "EnablePDEV device=Fake Printer devmode=- orientation=- patterns=6 printer=yes port=FILE:", "ResetPDEV",
                      "DisablePDEV"}));
}

TEST_F(DriverHostTest, BrushesAreRealisedOnceThroughTheDriver) {
  auto pdev = Enabled("format=1");
  ASSERT_NE(pdev, nullptr);
  struct Case {
    const char *name;
    BrushSource source;
    const char *line;
  };
  BrushSource hatch;
  hatch.kind = BrushSource::kHatch;
  hatch.hatch = HS_CROSS;
  hatch.colour = RGB(255, 0, 0);
  hatch.background = RGB(255, 255, 255);
  BrushSource mono;
  mono.kind = BrushSource::kPattern;
  mono.monochrome = true;
  mono.width = 8;
  mono.height = 4;
  // One entry per pixel: 8 by 4 makes 32, all set.
  mono.tile.assign(32, 1);
  mono.foreground = RGB(0, 0, 0);
  mono.background = RGB(255, 255, 255);
  BrushSource colour = mono;
  colour.monochrome = false;
  colour.width = 2;
  colour.height = 2;
  colour.tile = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255)};
  BrushSource solid;
  solid.kind = BrushSource::kSolid;
  solid.colour = RGB(250, 250, 250);
  // HS_CROSS reaches the driver as 4, and the brushes that are not hatches as 6. The pattern is
  // width x height/format, with 1 for BMF_1BPP and 5 for BMF_24BPP. The 24-bit sources list colour
  // masks in place of colours and have no translation table.
  Case cases[] = {
      // The hatch colours come as an indexed source (COLORREF order) and
      // the table takes them to black and white.
      {"hatch", hatch, "RealizeBrush hatch=4 pattern=8x8/1 mask=no target=yes source=ff/ffffff xlate=0/1"},
      {"monochrome", mono, "RealizeBrush hatch=6 pattern=8x4/1 mask=no target=yes source=0/ffffff xlate=0/1"},
      {"colour", colour, "RealizeBrush hatch=6 pattern=2x2/5 mask=no target=yes source=ff0000/ff00 xlate=-"},
      {"solid", solid, "RealizeBrush hatch=6 pattern=8x8/5 mask=no target=yes source=ff0000/ff00 xlate=-"},
  };
  for (const Case &c : cases) {
    EngineBrush brush;
    brush.Set(c.source, pdev->Palette());
    brush.pdev = pdev.get();
    brush.target = pdev->Surface();
    // The near-white solid maps to index 1 of the two-colour device; 0xFFFFFFFF marks a brush that
    // has to be realised.
    EXPECT_EQ(brush.bo.iSolidColor, c.source.kind == BrushSource::kSolid ? 1u : 0xFFFFFFFFu) << c.name;
    // The record grows from case to case, so the check is on the one line added.
    size_t before = fake_.Lines("RealizeBrush").size();
    void *realized = BRUSHOBJ_pvGetRbrush(&brush.bo);
    ASSERT_NE(realized, nullptr) << c.name;
    // The second request returns the first realisation, and the driver sees no further call.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&brush.bo), realized) << c.name;
    std::vector<std::string> lines = fake_.Lines("RealizeBrush");
    ASSERT_EQ(lines.size(), before + 1) << c.name;
    EXPECT_EQ(lines.back(), c.line) << c.name;
  }
  EngineBrush solidBrush;
  solidBrush.Set(solid, pdev->Palette());
  // The colour asked for comes back, 250 in each channel, and not the device's nearest white.
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(&solidBrush.bo), ULONG(RGB(250, 250, 250)));
  EngineBrush hatchBrush;
  hatchBrush.Set(hatch, pdev->Palette());
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(&hatchBrush.bo), 0xFFFFFFFFu);
}

TEST_F(DriverHostTest, ARefusedRealisationIsNotAskedForAgain) {
  auto pdev = Enabled("refuse=RealizeBrush");
  ASSERT_NE(pdev, nullptr);
  BrushSource hatch;
  hatch.kind = BrushSource::kHatch;
  EngineBrush brush;
  brush.Set(hatch, pdev->Palette());
  brush.pdev = pdev.get();
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&brush.bo), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&brush.bo), nullptr);
  // Two requests, one line: the refusal is remembered in the brush.
  EXPECT_EQ(fake_.Lines("RealizeBrush").size(), 1u);
  // A brush nobody can realise (no device) gives null without asking.
  EngineBrush orphan;
  orphan.Set(hatch, pdev->Palette());
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&orphan.bo), nullptr);
}

}  // namespace
