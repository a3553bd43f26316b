/*
 * Reads the flow-return field of an error's details; other message types, absent details or no
 * such field give false.
 */
#include "platform/gst/ErrorMessage.h"

bool isNotNegotiated(GstMessage* error) {
    if (GST_MESSAGE_TYPE(error) != GST_MESSAGE_ERROR)
        return false;
    const GstStructure* details = nullptr;
    gst_message_parse_error_details(error, &details);
    int flow = GST_FLOW_OK;
    return details && gst_structure_get_int(details, "flow-return", &flow) &&
           flow == GST_FLOW_NOT_NEGOTIATED;
}
