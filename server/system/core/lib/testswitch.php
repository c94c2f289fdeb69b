<?php
// The switch with which tests make the next answers misbehave. It is off unless the data folder holds the
// file test_switch.json, which only tests write:
//   {"mode": "none" | "keyword" | "empty" | "junk" | "corrupt_zip" | "delay",
//    "value": text, "count": answers it applies to (-1: all), "delay_ms": for "delay",
//    "skip": answers that pass as usual before the switch applies}
// "keyword" answers the value as it stands, "junk" the value or two letters, "corrupt_zip" a ZIP_RESULT
// (or, with the value "ZIP_FILE", a ZIP_FILE) whose archive is broken, "delay" waits and then answers
// as usual. While the file exists the test commands (TEST_*) are served too.

function test_switch_file(): string
{
    return shop_data_folder() . '/test_switch.json';
}

function test_mode(): bool
{
    return is_file(test_switch_file());
}

// Takes one use of the switch and returns its settings, or null when it is off or used up.
function test_switch_take(): ?array
{
    $file = test_switch_file();
    if (!is_file($file)) {
        return null;
    }
    $lock = fopen(shop_data_folder() . '/test_switch.lock', 'c');
    flock($lock, LOCK_EX);
    try {
        $s = json_decode((string)@file_get_contents($file), true);
        if (!is_array($s) || ($s['mode'] ?? 'none') === 'none') {
            return null;
        }
        $skip = (int)($s['skip'] ?? 0);
        if ($skip > 0) {
            $s['skip'] = $skip - 1;
            file_put_contents($file . '.tmp', json_encode($s));
            rename($file . '.tmp', $file);
            return null;
        }
        $count = (int)($s['count'] ?? -1);
        if ($count === 0) {
            return null;
        }
        if ($count > 0) {
            $s['count'] = $count - 1;
            file_put_contents($file . '.tmp', json_encode($s));
            rename($file . '.tmp', $file);
        }
        return $s;
    } finally {
        flock($lock, LOCK_UN);
        fclose($lock);
    }
}

function test_switch_apply(): void
{
    $s = test_switch_take();
    if ($s === null) {
        return;
    }
    $value = (string)($s['value'] ?? '');
    switch ($s['mode']) {
        case 'keyword':
            answer_bytes($value);
        case 'empty':
            answer_bytes('');
        case 'junk':
            answer_bytes($value === '' ? 'xx' : $value);
        case 'corrupt_zip':
            $broken = "PK\x03\x04 this is not an archive";
            answer_bytes($value === 'ZIP_FILE' ? 'ZIP_FILE' . $broken : 'ZIP_RESULT' . md5('broken') . $broken);
        case 'delay':
            usleep(1000 * max(0, (int)($s['delay_ms'] ?? 1000)));
            return;
    }
}
