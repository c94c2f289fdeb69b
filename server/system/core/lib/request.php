<?php
// One request of the client, read from its multipart body: the text fields, the transfer limits, the
// command options, and, once the login is checked, the zipped parts (string_file, xml_file, zip_files)
// and data_file.

// What the archives of one request may unpack to, together, and how many files zip_files may hold: a
// small archive can stand for gigabytes.
const UNPACK_LIMIT_BYTES = 256 * 1024 * 1024;
const UNPACK_LIMIT_ENTRIES = 10000;

class ShopRequest
{
    public string $login = '';     // UTF-8
    public string $pass = '';      // the password digest as sent
    public string $command = '';
    public string $options = '';   // the command_options text (UTF-8)
    public int $maxGetInstr = 0;
    public int $maxPostInstr = 0;
    public int $maxFileSize = 0;
    public array $params = [];     // name => value (UTF-8) from string_file
    public array $paramLines = []; // the same as [name, value] pairs in their order, repeated names kept
    public ?string $xml = null;    // the XML body in UTF-8, from xml_file
    public ?array $dataFile = null; // ['name' => ..., 'path' => the uploaded file]
    public array $zipFiles = [];   // entry name => bytes, from zip_files
    public ?array $user = null;    // the users row once logged in
    private int $unpacked = 0;

    // The text fields only: nothing of the parts is read before the login is checked.
    public static function fromPost(): ShopRequest
    {
        self::checkSize();
        $r = new ShopRequest();
        $r->login = from_wire(self::text('login'));
        $r->pass = strtolower(self::text('pass'));
        $r->command = from_wire(self::text('command'));
        $r->options = from_wire(self::text('command_options'));
        $r->maxGetInstr = (int)self::text('max_get_instr');
        $r->maxPostInstr = (int)self::text('max_post_instr');
        $r->maxFileSize = (int)self::text('max_size_file');
        return $r;
    }

    public function readParts(): void
    {
        if (($part = self::upload('string_file')) !== null) {
            $text = $this->zipEntry($part, 'SomeData.txt');
            $this->paramLines = self::parseParamLines(from_wire($text));
            $this->params = self::paramMap($this->paramLines);
        }
        if (($part = self::upload('xml_file')) !== null) {
            $this->xml = from_wire($this->zipEntry($part, 'SomeData.xml'));
        }
        if (($part = self::upload('zip_files')) !== null) {
            $this->zipFiles = $this->zipEntries($part);
        }
        if (($part = self::upload('data_file')) !== null) {
            // Read where PHP put it, which it removes when the request ends.
            $this->dataFile = ['name' => $part['name'], 'path' => $part['tmp_name']];
        }
    }

    // One value of the command options ("name=value&..."), URL-decoded.
    public function option(string $name, ?string $default = null): ?string
    {
        parse_str($this->options, $values);
        return isset($values[$name]) && is_string($values[$name]) ? $values[$name] : $default;
    }

    public function param(string $name, ?string $default = null): ?string
    {
        return $this->params[$name] ?? $default;
    }

    // The XML body as a document; the client sends it in its code page without a declaration.
    public function xmlDocument(): DOMDocument
    {
        if ($this->xml === null) {
            throw new ShopAnswer('PHP_ERROR', 'The request has no XML body');
        }
        return xml_body_document($this->xml);
    }

    // A body over PHP's limit arrives without its fields, so it would look like a wrong login.
    private static function checkSize(): void
    {
        if ((int)($_SERVER['CONTENT_LENGTH'] ?? 0) > ini_bytes((string)ini_get('post_max_size'))) {
            throw new ShopAnswer('SECURITY_LIMIT');
        }
    }

    private static function text(string $name): string
    {
        $value = $_POST[$name] ?? '';
        return is_string($value) ? $value : '';
    }

    private static function upload(string $name): ?array
    {
        $f = $_FILES[$name] ?? null;
        if (!is_array($f) || is_array($f['error'])) {
            return null;
        }
        if ($f['error'] !== UPLOAD_ERR_OK) {
            throw new ShopAnswer('PHP_ERROR', "The part $name did not arrive (upload error {$f['error']})");
        }
        return $f;
    }

    private static function openZip(array $part): ZipArchive
    {
        $zip = new ZipArchive();
        if ($zip->open($part['tmp_name'], ZipArchive::RDONLY) !== true) {
            throw new ShopAnswer('PHP_ERROR', 'A request part is not a ZIP archive');
        }
        return $zip;
    }

    // One entry, refused before it is unpacked when the request's archives would unpack to more than the
    // limit; an archive whose entry holds other than the size it declares is broken.
    private function unpack(ZipArchive $zip, int $index): string
    {
        $stat = $zip->statIndex($index);
        if ($stat === false) {
            throw new ShopAnswer('PHP_ERROR', 'A request part is a broken archive');
        }
        $size = (int)$stat['size'];
        if ($size < 0 || $size > UNPACK_LIMIT_BYTES - $this->unpacked) {
            throw new ShopAnswer('SECURITY_LIMIT');
        }
        $bytes = $size === 0 ? '' : $zip->getFromIndex($index, $size + 1);
        if (!is_string($bytes) || strlen($bytes) !== $size) {
            throw new ShopAnswer('PHP_ERROR', 'A request part is a broken archive');
        }
        $this->unpacked += $size;
        return $bytes;
    }

    private function zipEntry(array $part, string $entry): string
    {
        $zip = self::openZip($part);
        try {
            $index = $zip->locateName($entry);
            if ($index === false) {
                throw new ShopAnswer('PHP_ERROR', "The archive has no entry $entry");
            }
            return $this->unpack($zip, $index);
        } finally {
            $zip->close();
        }
    }

    private function zipEntries(array $part): array
    {
        $zip = self::openZip($part);
        try {
            if ($zip->numFiles > UNPACK_LIMIT_ENTRIES) {
                throw new ShopAnswer('SECURITY_LIMIT');
            }
            $entries = [];
            for ($i = 0; $i < $zip->numFiles; $i++) {
                $name = $zip->getNameIndex($i);
                if ($name !== false && !str_ends_with($name, '/')) {
                    $entries[$name] = $this->unpack($zip, $i);
                }
            }
            return $entries;
        } finally {
            $zip->close();
        }
    }

    // The lines joined by "&", a line quoted in double quotes (inner quotes doubled) when it holds a
    // blank or less, a quote or "&"; each line is name=value with the value URL-encoded. They come back as
    // [name, value] pairs in their order: a name may come more than once (search lines).
    public static function parseParamLines(string $text): array
    {
        $lines = [];
        $i = 0;
        $n = strlen($text);
        while ($i < $n) {
            if ($text[$i] === '"') {
                $line = '';
                $i++;
                while ($i < $n) {
                    if ($text[$i] === '"') {
                        if ($i + 1 < $n && $text[$i + 1] === '"') {
                            $line .= '"';
                            $i += 2;
                            continue;
                        }
                        $i++;
                        break;
                    }
                    $line .= $text[$i++];
                }
                $lines[] = $line;
                while ($i < $n && $text[$i] !== '&') {
                    $i++;
                }
            } else {
                $end = strpos($text, '&', $i);
                $end = $end === false ? $n : $end;
                $lines[] = substr($text, $i, $end - $i);
                $i = $end;
            }
            $i++; // the "&"
        }
        $pairs = [];
        foreach ($lines as $line) {
            $eq = strpos($line, '=');
            $pairs[] = $eq === false ? [$line, ''] : [substr($line, 0, $eq), urldecode(substr($line, $eq + 1))];
        }
        return $pairs;
    }

    // Name => value; of a name given twice the last value counts.
    private static function paramMap(array $pairs): array
    {
        $params = [];
        foreach ($pairs as [$name, $value]) {
            $params[$name] = $value;
        }
        return $params;
    }
}

// An XML body (UTF-8, without a declaration) as a document.
function xml_body_document(string $xml): DOMDocument
{
    $doc = new DOMDocument();
    if (!@$doc->loadXML('<?xml version="1.0" encoding="UTF-8"?>' . $xml)) {
        throw new ShopAnswer('PHP_ERROR', 'The XML body is not well-formed');
    }
    return $doc;
}

// A php.ini size ("512M", "1G", "800K", bytes) in bytes.
function ini_bytes(string $size): int
{
    $size = trim($size);
    $n = (int)$size;
    return match (strtoupper(substr($size, -1))) {
        'G' => $n * 1024 * 1024 * 1024,
        'M' => $n * 1024 * 1024,
        'K' => $n * 1024,
        default => $n,
    };
}
