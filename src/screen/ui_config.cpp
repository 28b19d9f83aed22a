/*
 * Defines the shared configuration record only when VR_UI_CONFIG_STANDIN is set.
 */
#include "screen/ui_config.h"

#ifdef VR_UI_CONFIG_STANDIN
ConfigRecord Config;
#endif
