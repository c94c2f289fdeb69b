#pragma once

#include <QImage>

// The resampler of the picture preparation: a separable filter over all four bytes of a 32-bit picture,
// the filter widened by the reduction when a picture is made smaller. The weights of every output pixel
// are normalised in fixed point so that they add up exactly, so a picture of one colour stays that colour.
enum class ResampleFilter { Box, Lanczos3 };

// The filter's own radius: 0.5 for the box, 3 for Lanczos-3.
double DefaultFilterRadius(ResampleFilter filter);

// The picture at width x height (both at least 1), in a 32-bit format (ARGB32 when the source has alpha,
// else RGB32); a radius of 0 or less means the filter's own. A null picture when the source is empty or
// memory runs out.
QImage ResamplePicture(const QImage &source, int width, int height, ResampleFilter filter, double radius = 0);
