<?php
// The demo set's picture becomes a real photograph (a cup of tea, 1024 x 768 JPEG), so that a download,
// a preview and the picture preparation of the site files window have a picture to work on.
$picture = file_get_contents(__DIR__ . '/pictures/tea.jpg');
$row = $db->query("SELECT file_name, upload_time FROM files_demo WHERE id = 1")->fetch(PDO::FETCH_ASSOC);
if ($picture !== false && $row && $row['file_name'] === 'files_demo_1_1.jpg') {
    $folder = shop_files_folder() . '/' . date('Y/m_d/H_i', strtotime($row['upload_time']));
    @mkdir($folder, 0777, true);
    file_put_contents($folder . '/' . $row['file_name'], $picture);
    $db->prepare('UPDATE files_demo SET file_size = ? WHERE id = 1')->execute([strlen($picture)]);
}
