/*
 * Draws three panels side by side: layer weights with cross-fades, the same without, and the
 * velocity curve for four sensitivities. The numbers come from layerWeights and velocityCurve, and
 * Panel maps them from 0..1 to pixels. Each panel's frame and grid are drawn before its curves, so
 * that the curves lie on top.
 */
#include "DocFigures.h"
#include "Svg.h"

namespace zp
{

namespace
{
    // Indexed directly by layer number, so more than four layers would need more colours.
    const char* const layerColours[] = { "#1f77b4", "#d62728", "#2ca02c", "#9467bd" };

    struct Panel
    {
        double x, y, w, h;

        double px (double velocity) const { return x + velocity * w; }
        // SVG's y axis points down, so the weight is subtracted: in a panel at y 40 with height
        // 220, weight 0.25 lands at 205.
        double py (double weight) const { return y + h - weight * h; }

        void frame (Svg& svg, const std::string& title, const std::string& yLabel) const
        {
            svg.label (x + w / 2, y - 10, title, "middle", " font-weight=\"bold\"");

            for (int midi : { 0, 32, 64, 96, 127 })
            {
                // The ticks are MIDI values while the curves use 0..1; dividing by 127 brings both
                // to one scale.
                const auto vx = px (midi / 127.0);
                svg.line (vx, y, vx, y + h, "#e0e0e0");
                svg.label (vx, y + h + 16, std::to_string (midi), "middle");
            }

            for (int i = 0; i <= 4; ++i)
            {
                const auto vy = py (i / 4.0);
                svg.line (x, vy, x + w, vy, "#e0e0e0");
                svg.label (x - 6, vy + 4, i == 0 ? "0" : i == 4 ? "1" : "0." + std::to_string (25 * i), "end");
            }

            // Drawn after the grid so that the border covers the ends of its lines.
            svg.rect (x, y, w, h, "none");
            svg.label (x + w / 2, y + h + 34, "velocity (MIDI)", "middle");
            // Turned about its own anchor point, so the text stays beside the axis instead of
            // swinging round the picture's origin.
            svg.label (x - 36, y + h / 2, yLabel, "middle",
                       " transform=\"rotate(-90 " + Svg::number (x - 36) + " " + Svg::number (y + h / 2) + ")\"");
        }

        // Needs a y value for each x; the pairs come out in the form that polyline takes.
        std::string points (const std::vector<float>& xs, const std::vector<float>& ys) const
        {
            std::string p;

            for (size_t i = 0; i < xs.size(); ++i)
                p += Svg::number (px (xs[i])) + "," + Svg::number (py (ys[i])) + " ";

            return p;
        }
    };
}

std::string DocFigures::velocityLayersSvg()
{
    // 381 is 3 * 127, so each MIDI velocity from 1 to 127 falls exactly on a step, with two more
    // in between.
    constexpr int numLayers = 3, steps = 381;
    Svg svg (960, 350);

    const Panel panels[] = { { 60, 40, 250, 220 }, { 380, 40, 250, 220 }, { 700, 40, 230, 220 } };
    const auto faded = layerWeights (numLayers, true, steps);
    const auto switched = layerWeights (numLayers, false, steps);

    panels[0].frame (svg, "xFade=\"1\" velLayers=\"3\"", "layer weight");
    panels[1].frame (svg, "xFade=\"0\" velLayers=\"3\"", "layer weight");
    panels[2].frame (svg, "velocity curve (veloSens)", "level");

    for (int layer = 0; layer < numLayers; ++layer)
    {
        svg.polyline (panels[0].points (faded.velocities, faded.layers[(size_t) layer]), layerColours[layer], 2.0);
        svg.polyline (panels[1].points (switched.velocities, switched.layers[(size_t) layer]), layerColours[layer], 2.0);
        svg.line (90 + 180 * layer, 316, 115 + 180 * layer, 316, layerColours[layer], 3.0);
        svg.label (120 + 180 * layer, 320, "SoundElement " + std::to_string (layer));
    }

    const float sensitivities[] = { 0.0f, 0.5f, 1.0f, 2.0f };

    for (size_t i = 0; i < std::size (sensitivities); ++i)
    {
        // Uses the velocities of the first panel, so the curve has one level for each x.
        const auto levels = velocityCurve (sensitivities[i], faded.velocities);
        svg.polyline (panels[2].points (faded.velocities, levels), layerColours[i % 4], 2.0, i % 2 == 0 ? "" : "6,3");
        // The legend has two columns and two rows: entry 3 starts at x 815, y 336.
        const auto lx = 690.0 + 125.0 * (double) (i % 2), ly = 316.0 + 20.0 * (double) (i / 2);
        svg.line (lx, ly, lx + 25, ly, layerColours[i % 4], 3.0, i % 2 == 0 ? "" : "6,3");
        svg.label (lx + 30, ly + 4, "veloSens " + Svg::number (sensitivities[i]));
    }

    return svg.finish();
}

} // namespace zp
