// The "Dialing Codes" menu: the ten codes A to J, edited in place.
#pragma once

void EditDialingCodes();
