/*
 * Paints the top bar and places its controls. Header::paint reads the theme and accent colours,
 * derives the horizontal centre and passes them to the drawing helpers, which run back to front,
 * so their order matters. The tab, accent line, title and subtitle are measured from that centre,
 * the logo from the left edge and the controls from the right. The controls are child components:
 * the constructor adds them and resized() gives them their bounds.
 */
#include "Header.h"

#include "SharedGfx.h"
#include "Theme.h"

namespace vav
{
    namespace
    {
        // The family word leads every product title; its last letter and the dash
        // carry the accent, whatever the product's own title says.
        const juce::String familyWord ("VAV");

        constexpr float titleHeight = 46.0f;
        constexpr float titleCentreY = 34.0f;
        constexpr float logoHeight = 36.0f;

        void drawBackground (juce::Graphics& g, float w, float h, bool light)
        {
            const juce::Colour top (light ? 0xd9ffffffu : 0x59000000u);
            const juce::Colour bottom (light ? 0x59ffffffu : 0x00000000u);

            g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, h, false));
            g.fillRect (0.0f, 0.0f, w, h);

            g.setColour (juce::Colour (currentPalette().outline));
            g.fillRect (0.0f, h - 1.0f, w, 1.0f);
        }

        void drawCentreTab (juce::Graphics& g, float t, float h, bool light)
        {
            juce::Path tab;
            tab.startNewSubPath (t - 220.0f, 0.0f);
            tab.lineTo (t + 220.0f, 0.0f);
            tab.lineTo (t + 189.0f, h);
            tab.lineTo (t - 189.0f, h);
            tab.closeSubPath();

            g.setGradientFill (juce::ColourGradient (juce::Colour (light ? 0x0a141e46u : 0x09ffffffu), 0.0f, 0.0f,
                                                     juce::Colour (0x00000000u), 0.0f, h, false));
            g.fillPath (tab);
        }

        // The line fades out at both ends: over 380 units the stops at 0.3 and 0.7 put full colour
        // between t - 76 and t + 76. It covers the bottom two units, so it must come after
        // drawBackground, whose outline lies in the last one.
        void drawAccentLine (juce::Graphics& g, float t, float h, juce::Colour start, juce::Colour end)
        {
            juce::ColourGradient gradient (start.withAlpha ((juce::uint8) 0), t - 190.0f, 0.0f,
                                           end.withAlpha ((juce::uint8) 0), t + 190.0f, 0.0f, false);
            gradient.addColour (0.3, start);
            gradient.addColour (0.7, end);

            g.setGradientFill (gradient);
            g.fillRect (t - 190.0f, h - 2.0f, 380.0f, 2.0f);
        }

        void drawLogo (juce::Graphics& g, bool light)
        {
            auto* gfx = SharedGfx::getInstance();
            gfx->loadLogos();

            const auto& image = light ? gfx->logoForLight : gfx->logo;

            // An invalid image has no height to divide by below, so the bar then goes without a
            // logo.
            if (! image.isValid())
                return;

            // Scales to the fixed height at the image's own aspect ratio: 200 x 50 pixels become
            // 144 x 36 units.
            const auto width = (float) image.getWidth() * logoHeight / (float) image.getHeight();

            g.setOpacity (1.0f);
            g.drawImage (image, { 26.0f, 27.0f, width, logoHeight }, juce::RectanglePlacement::centred);
        }

        void drawTitle (juce::Graphics& g, const juce::String& title, float t, bool light,
                        juce::Colour start, juce::Colour end)
        {
            const auto font = makeFont (titleHeight, FontWeights::bold);

            const auto lastLetter = familyWord.getLastCharacters (1);
            const auto piece1 = familyWord.substring (0, 2);
            const auto piece2 = lastLetter + "-";
            // Keeps what follows the first dash, so "A-B-C" gives "B-C"; a title without a dash
            // gives an empty piece.
            const auto piece3 = title.fromFirstOccurrenceOf ("-", false, false);

            const auto w1 = measureTextWidth (font, piece1);
            const auto wMid = measureTextWidth (font, lastLetter) + measureTextWidth (font, "-");
            const auto w3 = measureTextWidth (font, piece3);

            // Each piece overlaps its left neighbour by half a unit so that the seams
            // between the differently filled pieces do not show.
            const auto x0 = t - (w1 + wMid + w3 - 1.0f) / 2.0f;
            // Centres the span from ascent to descent on titleCentreY: with 35 above and 11 below,
            // the baseline lands at 34 + 12 = 46.
            const auto baseline = titleCentreY + (font.getAscent() - font.getDescent()) / 2.0f;

            // With widths 60, 50 and 91 the title spans 200 units, since the two overlaps take off
            // one: the pieces start at t - 100, t - 40.5 and t + 9.
            const auto path1 = textToPath (font, baseline, piece1, x0);
            const auto path2 = textToPath (font, baseline, piece2, x0 + w1 - 0.5f);
            const auto path3 = textToPath (font, baseline, piece3, x0 + w1 + wMid - 1.0f);

            const auto titleColour = light ? juce::Colour (currentPalette().textPrimary) : juce::Colour (0xffe6e9f0u);

            // The offset shadow goes to the plain pieces; the accent piece has its own glow.
            if (! light)
            {
                const auto shadowOffset = juce::AffineTransform::translation (0.0f, 2.0f);
                g.setColour (juce::Colour (0x99000000u));
                g.fillPath (path1, shadowOffset);
                g.fillPath (path3, shadowOffset);
            }

            g.setColour (titleColour);
            g.fillPath (path1);

            // Drawn after the first piece and before the other two, so the glow may spill over its
            // left neighbour but stays behind the accent letters and the last piece.
            juce::DropShadow (start.withAlpha ((juce::uint8) 0x8c), 14, {}).drawForPath (g, path2);

            const auto bounds2 = path2.getBounds();
            g.setGradientFill (juce::ColourGradient (start, 0.0f, bounds2.getY(), end, 0.0f, bounds2.getBottom(), false));
            g.fillPath (path2);

            g.setColour (titleColour);
            g.fillPath (path3);
        }

        void drawSubtitle (juce::Graphics& g, const juce::String& subtitle, float t, bool light, juce::Colour start)
        {
            g.setColour (light ? start.interpolatedWith (juce::Colour (0xff000000u), 0.35f) : start);

            // The area's middle lies at t + 3, half of the 6 unit tracking to the right of the
            // title's centre.
            drawTrackedText (g, subtitle, { t - 217.0f, 62.0f, 440.0f, 16.0f },
                             makeFont (11.5f, FontWeights::medium), 6.0f, juce::Justification::centred);
        }
    }

    Header::Header (juce::String titleText, juce::String subtitleText)
        : title (std::move (titleText)),
          subtitle (std::move (subtitleText))
    {
        addAndMakeVisible (presetBox);
        addAndMakeVisible (previousButton);
        addAndMakeVisible (nextButton);
        addAndMakeVisible (themeToggle);
        addAndMakeVisible (settingsButton);
    }

    void Header::paint (juce::Graphics& g)
    {
        const auto w = (float) getWidth();
        const auto h = (float) getHeight();
        const auto t = w / 2.0f;
        const bool light = lightTheme.load();
        const juce::Colour start (accentColours().start), end (accentColours().end);

        drawBackground (g, w, h, light);
        drawCentreTab (g, t, h, light);
        drawAccentLine (g, t, h, start, end);
        drawLogo (g, light);
        drawTitle (g, title, t, light, start, end);
        drawSubtitle (g, subtitle, t, light, start);
    }

    void Header::resized()
    {
        // Right-aligned with 8 units between neighbours and 22 to the edge.
        const auto w = getWidth();
        constexpr int y = 28, size = 34;

        // Each x is a left edge written out by hand, so changing one width means shifting the
        // controls to its left. At w = 1100 the preset box spans 732 to 882 and the settings
        // button 1044 to 1078.
        settingsButton.setBounds (w - 56, y, size, size);
        themeToggle.setBounds (w - 126, y, 62, size);
        nextButton.setBounds (w - 168, y, size, size);
        previousButton.setBounds (w - 210, y, size, size);
        presetBox.setBounds (w - 368, y, 150, size);
    }
}
