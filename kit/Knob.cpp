/*
 * Draws a rotary dial and ties it to a plug-in parameter. KnobGeometry turns a rectangle into
 * radii, widths and a tick count, and maps a proportion from 0 to 1 onto a 270 degree sweep;
 * drawKnob() paints the dial from that in layers, back to front. Knob::paint() writes just the
 * captions and the value text, while the slider child fills the square above them. The attachment
 * keeps parameter and slider in step, and a change of the slider's value repaints the text.
 */
#include "kit/Knob.h"

#include "kit/SharedGfx.h"
#include "kit/Theme.h"

#include <cmath>

namespace vav
{
    namespace
    {
        // Angles run clockwise from the top, so the dial goes from -135 to +135 degrees. sweep
        // must stay twice halfSweep, or a proportion of 0.5 would no longer point straight up.
        constexpr float sweep = 4.712389f;       // 3 pi / 2
        constexpr float halfSweep = 2.3561945f;  // 3 pi / 4
        // Absorbs float rounding when a value lies right on a tick; it is far below the smallest
        // tick spacing, 1 / 40 = 0.025.
        constexpr float tickEpsilon = 0.0001f;

        // The two tables below fill this by position, so a field added or moved here has to change
        // in both.
        struct FaceColours
        {
            juce::Colour bodyCentre, bodyMiddle, bodyEdge;
            juce::Colour capTop, capBottom;
            juce::Colour rim, gloss, pointer;
            float shadowAlpha, ringAlpha;
        };

        const FaceColours& faceColours (bool light)
        {
            static const FaceColours lightFace { juce::Colour (0xffffffff), juce::Colour (0xfff1f3f8), juce::Colour (0xffcfd5e2),
                                                 juce::Colour (0xffffffff), juce::Colour (0xffe6eaf2),
                                                 juce::Colour (0xe6ffffff), juce::Colour (0xe6ffffff), juce::Colour (0xff1a2133),
                                                 0.2f, 0.35f };

            static const FaceColours darkFace { juce::Colour (0xff3a4558), juce::Colour (0xff1a2130), juce::Colour (0xff05070b),
                                                juce::Colour (0xff262f42), juce::Colour (0xff090c13),
                                                juce::Colour (0x12ffffff), juce::Colour (0x0fffffff), juce::Colour (0xffffffff),
                                                0.7f, 0.45f };

            return light ? lightFace : darkFace;
        }

        void strokeArc (juce::Graphics& g, const KnobGeometry& geo, float from, float to, float width)
        {
            juce::Path arc;
            arc.addCentredArc (geo.centre.x, geo.centre.y, geo.arcRadius, geo.arcRadius, 0.0f, from, to, true);
            g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
        {
            g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
        }
    }

    //==============================================================================
    KnobGeometry::KnobGeometry (juce::Rectangle<float> bounds)
        : size (juce::jmin (bounds.getWidth(), bounds.getHeight())),
          centre (bounds.getCentre()),
          radius (size * 0.5f - 3.0f),
          divisions (size > 150.0f ? 40 : 26),
          tickThickness (size > 150.0f ? 2.6f : 1.8f),
          arcWidth (juce::jmax (size * 0.04f, 3.0f)),
          arcRadius (radius * 0.78f),
          bodyRadius (radius * 0.64f),
          pointerThickness (juce::jmax (size * 0.045f, 3.0f)),
          dotSize (juce::jmax (size * 0.026f, 2.5f))
    {
    }

    // 0 gives -135 degrees, 0.5 the top and 1 gives +135 degrees; a proportion outside that range
    // is not limited and runs past the ends.
    float KnobGeometry::angleFor (float proportion)
    {
        return proportion * sweep - halfSweep;
    }

    // A bipolar dial lights the ticks between the middle and the value: 0.75 lights 0.5 to 0.75,
    // 0.25 lights 0.25 to 0.5, and 0.5 just the middle one. The middle tests need no epsilon
    // because 13 / 26 and 20 / 40 are exactly 0.5; an odd number of divisions would have no middle
    // tick.
    bool KnobGeometry::isTickLit (float k, float proportion, bool bipolar)
    {
        if (! bipolar)
            return k <= proportion + tickEpsilon;

        if (proportion >= 0.5f)
            return k >= 0.5f && k <= proportion + tickEpsilon;

        return k >= proportion - tickEpsilon && k <= 0.5f;
    }

    juce::Point<float> KnobGeometry::pointAt (float angle, float distance) const
    {
        return { centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle) };
    }

    //==============================================================================
    void drawKnob (juce::Graphics& g, juce::Rectangle<float> bounds, float proportion,
                   bool bipolar, bool highlighted, bool enabled)
    {
        // Lengths follow the shorter side: a size of 100 gives radius 47, 26 divisions, arc width
        // 4 and body radius 30.08. On small dials lower limits take over, such as 3 for the arc
        // width below a size of 75.
        const KnobGeometry geo (bounds);

        // The radius is size / 2 - 3, so it is down to 2 at size 10 and would turn negative below
        // 6.
        if (geo.size < 10.0f)
            return;

        const auto light = lightTheme.load();
        const auto& palette = currentPalette();
        const auto& face = faceColours (light);
        const juce::Colour accentStart (accentColours().start), accentEnd (accentColours().end);

        const auto brightness = enabled ? 1.0f : 0.45f;
        const auto cx = geo.centre.x, cy = geo.centre.y, r = geo.radius;
        const auto valueAngle = KnobGeometry::angleFor (proportion);

        // Ticks
        for (int i = 0; i <= geo.divisions; ++i)
        {
            const auto k = (float) i / (float) geo.divisions;
            const auto angle = KnobGeometry::angleFor (k);
            const auto inner = geo.pointAt (angle, (i % 5 == 0 ? 0.86f : 0.90f) * r);
            const auto outer = geo.pointAt (angle, 0.98f * r);
            const juce::Line<float> tick (inner, outer);

            if (KnobGeometry::isTickLit (k, proportion, bipolar))
            {
                const auto colour = accentStart.interpolatedWith (accentEnd, juce::jlimit (0.0f, 1.0f, k));
                // A faint stroke three times as thick goes under the sharp one as a glow.
                g.setColour (colour.withAlpha (0.28f * brightness));
                g.drawLine (tick, 3.0f * geo.tickThickness);
                g.setColour (colour.withAlpha (brightness));
                g.drawLine (tick, geo.tickThickness);
            }
            else
            {
                g.setColour (juce::Colour (palette.tickOff).withAlpha (brightness));
                g.drawLine (tick, geo.tickThickness);
            }
        }

        // Background arc
        g.setColour (juce::Colour (palette.arcTrack).withAlpha (brightness));
        strokeArc (g, geo, -halfSweep, halfSweep, geo.arcWidth);

        // Value arc: the gradient spans the whole sweep, so a colour marks a position,
        // not a share of the value.
        const auto startAngle = bipolar ? 0.0f : -halfSweep;

        // An arc of almost no length would still show its rounded ends as a blob, so within 0.005
        // radians of the start, about 0.1 percent of the range, nothing is drawn.
        if (std::abs (valueAngle - startAngle) > 0.005f)
        {
            // Runs horizontally between the arc's two end points, 0.707 of the arc radius to
            // either side; the parts of the arc that bulge beyond them keep the end colours.
            juce::ColourGradient gradient (accentStart, cx + geo.arcRadius * std::sin (-halfSweep), cy,
                                           accentEnd, cx + geo.arcRadius * std::sin (halfSweep), cy, false);
            // A bipolar value below the middle lies left of the start, so the two are put in
            // order: 0.25 gives -1.18 to 0.
            const auto from = juce::jmin (valueAngle, startAngle);
            const auto to = juce::jmax (valueAngle, startAngle);

            gradient.multiplyOpacity (0.3f * brightness);
            g.setGradientFill (gradient);
            strokeArc (g, geo, from, to, 2.6f * geo.arcWidth);

            // multiplyOpacity changes the gradient in place, so this undoes the glow's 0.3: on a
            // disabled knob 0.3 x 0.45 x 3.3333 is about 0.45 again. The factors depend on the
            // glow being drawn first.
            gradient.multiplyOpacity (3.3333333f);
            g.setGradientFill (gradient);
            strokeArc (g, geo, from, to, geo.arcWidth);
        }

        const auto rb = geo.bodyRadius;
        const auto diameter = 2.0f * rb;
        const juce::Rectangle<float> body (cx - rb, cy - rb, diameter, diameter);

        // Body shadow, never dimmed
        {
            const juce::Point<float> shadowCentre (cx, cy + 0.03f * geo.size);
            // The fade ends at 1.25 body radii, which is also the radius of the ellipse below, so
            // the shadow has no hard edge.
            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (face.shadowAlpha), shadowCentre,
                                                     juce::Colours::transparentBlack, shadowCentre.translated (0.0f, 1.25f * rb),
                                                     true));
            g.fillEllipse (body.expanded (0.25f * rb).translated (0.0f, 0.03f * geo.size));
        }

        // Body, lit from the upper left
        {
            const juce::Point<float> lightSpot (cx - rb + 0.38f * diameter, cy - rb + 0.30f * diameter);
            // The gradient reaches 1.8 x 1.414 = 2.55 body radii from the light spot, while the
            // farthest point of the body is about 1.47 away. The body thus ends near 0.58 of the
            // gradient, shortly after bodyMiddle, and does not reach the full bodyEdge.
            juce::ColourGradient gradient (face.bodyCentre, lightSpot, face.bodyEdge, lightSpot.translated (1.8f * rb, 1.8f * rb), true);
            gradient.addColour (0.5, face.bodyMiddle);
            gradient.multiplyOpacity (brightness);
            g.setGradientFill (gradient);
            g.fillEllipse (body);
        }

        // Accent ring
        g.setColour (accentStart.withAlpha (face.ringAlpha * (highlighted ? 1.6f : 1.0f) * brightness));
        // Hover raises the ring's alpha from 0.35 to 0.56 on the light face and from 0.45 to 0.72
        // on the dark one, before dimming.
        g.drawEllipse (body, 1.5f);

        // Cap
        const auto capRadius = 0.52f * r;
        const auto cap = juce::Rectangle<float> (2.0f * capRadius, 2.0f * capRadius).withCentre (geo.centre);
        {
            juce::ColourGradient gradient (face.capTop, cx, cy - capRadius, face.capBottom, cx, cy + capRadius, false);
            gradient.multiplyOpacity (brightness);
            g.setGradientFill (gradient);
            g.fillEllipse (cap);
        }

        // Rim and gloss, never dimmed
        g.setColour (face.rim);
        g.drawEllipse (cap, 1.0f);

        g.setColour (face.gloss);
        g.fillEllipse (juce::Rectangle<float> (0.6f * r, 0.16f * r).withCentre ({ cx, cy - 0.33f * r }));

        // Pointer
        g.setColour (face.pointer.withAlpha (brightness));
        g.drawLine ({ geo.pointAt (valueAngle, 0.2f * r), geo.pointAt (valueAngle, 0.5f * r) }, geo.pointerThickness);

        // Indicator dot on the arcs' radius
        const auto dot = geo.pointAt (valueAngle, geo.arcRadius);
        const auto d = geo.dotSize;

        g.setColour (accentEnd.withAlpha (0.45f * brightness));
        fillCircle (g, dot, 4.2f * d);

        g.setColour (juce::Colours::white.withAlpha (brightness));
        fillCircle (g, dot, 2.0f * d);

        g.setColour (accentEnd.withAlpha (brightness));
        g.drawEllipse (juce::Rectangle<float> (2.0f * d, 2.0f * d).withCentre (dot), 1.5f);
    }

    //==============================================================================
    Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& paramID,
                juce::String labelText, std::function<juce::String (float)> valueFormatter,
                bool bipolar, juce::String minLabelText, juce::String maxLabelText)
        : param (state.getParameter (paramID)),
          label (std::move (labelText)),
          formatter (std::move (valueFormatter)),
          minLabel (std::move (minLabelText)),
          maxLabel (std::move (maxLabelText))
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The same sweep as in angleFor(), moved up by a full turn because JUCE expects angles
        // that are not negative: -3 pi / 4 + 2 pi = 3.926991. The two are written separately, so
        // they must be changed together.
        slider.setRotaryParameters (3.926991f, 8.63938f, true);
        slider.setMouseDragSensitivity (240);
        slider.setVelocityBasedMode (false);

        if (bipolar)
            slider.getProperties().set ("bipolar", true);

        // Host automation and presets move the slider too; the text must follow them.
        slider.onValueChange = [this] { repaint(); };

        addAndMakeVisible (slider);

        // The attachment gives the slider the parameter's range and value, and it has to be
        // destroyed before the slider it listens to.
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramID, slider);

        // getParameter() returns null for an unknown ID. The slider works in the parameter's real
        // units, so the default, kept as 0 to 1, is converted first.
        if (param != nullptr)
            slider.setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()),
                                              juce::ModifierKeys::altModifier);

        // The end labels take 12 more units of height. minLabel alone decides that, here and in
        // paint(), so a maxLabel without a minLabel is not drawn.
        setSize (96, minLabel.isEmpty() ? 116 : 128);
    }

    Knob::~Knob() = default;

    // A formatter wins over the parameter's own text, and the bare number is the last resort when
    // there is neither. The formatter gets the slider's value, while the parameter's text comes
    // from the parameter itself.
    juce::String Knob::getValueText() const
    {
        const auto value = (float) slider.getValue();

        if (formatter)
            return formatter (value);

        if (param != nullptr)
            return param->getCurrentValueAsText();

        return juce::String (value);
    }

    void Knob::paint (juce::Graphics& g)
    {
        const auto& palette = currentPalette();
        const auto w = (float) getWidth();
        auto y0 = (float) knobSize + 2.0f;

        if (minLabel.isNotEmpty())
        {
            g.setColour (juce::Colour (palette.textSecondary));
            g.setFont (makeFont (9.5f, FontWeights::regular));

            // The strip runs from 10 units inside the dial's square to 2 below it, so the labels
            // sit in the corners beside the open bottom of the sweep.
            const juce::Rectangle<float> ends (4.0f, y0 - 12.0f, w - 8.0f, 12.0f);
            g.drawText (minLabel, ends, juce::Justification::centredLeft, true);
            g.drawText (maxLabel, ends, juce::Justification::centredRight, true);

            y0 += 10.0f;
        }

        g.setColour (juce::Colour (palette.textPrimary));
        drawTrackedText (g, label, { 0.0f, y0, w, 16.0f }, makeFont (11.0f, FontWeights::bold), 2.0f,
                         juce::Justification::centred);

        g.setColour (juce::Colour (palette.textSecondary));
        g.setFont (makeFont (12.5f, FontWeights::regular));
        g.drawText (getValueText(), juce::Rectangle<float> (0.0f, y0 + 17.0f, w, 16.0f), juce::Justification::centred, false);
    }

    void Knob::resized()
    {
        // paint() starts its text from knobSize as well, so the dial has to stay at the top with
        // that size; spare width is split between the two sides.
        slider.setBounds ((getWidth() - knobSize) / 2, 0, knobSize, knobSize);
    }
}
