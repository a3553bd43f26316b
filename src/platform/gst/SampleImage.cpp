/*
 * Wraps the first plane of a video sample in a QImage without copying pixels; the frame stays
 * mapped until releaseFrame, the image's cleanup function, unmaps it and drops the sample
 * reference once the last copy of the image is gone.
 */
#include "platform/gst/SampleImage.h"

#include <gst/video/video.h>

namespace {

// Keeps the mapped frame alive for as long as a QImage shares its pixels.
struct MappedFrame {
    GstVideoFrame frame;
    GstSample* sample;
};

void releaseFrame(void* data) {
    auto* mapped = static_cast<MappedFrame*>(data);
    gst_video_frame_unmap(&mapped->frame);
    gst_sample_unref(mapped->sample);
    delete mapped;
}

} // namespace

QImage imageFromSample(GstSample* sample) {
    if (!sample)
        return {};
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo vinfo;
    // On any failure below, the sample reference is dropped here, since no image exists to release
    // it.
    auto* mapped = new MappedFrame{{}, sample};
    if (!buffer || !gst_video_info_from_caps(&vinfo, gst_sample_get_caps(sample)) ||
        !gst_video_frame_map(&mapped->frame, &vinfo, buffer, GST_MAP_READ)) {
        gst_sample_unref(sample);
        delete mapped;
        return {};
    }
    return QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0)),
                  vinfo.width, vinfo.height, GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0),
                  QImage::Format_RGB32, &releaseFrame, mapped);
}
