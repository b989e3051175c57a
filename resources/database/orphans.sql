-- The rows that are gone with their owners: older versions removed a view's row alone
-- and left its cameras, its own layout and that layout's cells behind, and removed a
-- user's row alone and left that user's views, bookmarks and layouts behind. Nothing
-- reads these rows, and a view or user being written meanwhile holds its rows in its
-- own transaction, unseen here.
DELETE FROM public."Views" AS v
 WHERE NOT EXISTS (SELECT 1 FROM public."Users" AS u WHERE u.id = v."UserId");
DELETE FROM public."ViewLayouts" AS lay
 WHERE NOT EXISTS (SELECT 1 FROM public."Users" AS u WHERE u.id = lay."UserId");
DELETE FROM public."ViewCameras" AS vc
 WHERE NOT EXISTS (SELECT 1 FROM public."Views" AS v WHERE v.id = vc."ViewId");
DELETE FROM public."ViewLayouts" AS lay
 WHERE NOT lay."IsTemplate"
   AND NOT EXISTS (SELECT 1 FROM public."Views" AS v WHERE v.id = lay."ViewId");
DELETE FROM public."ViewLayoutCells" AS vlc
 WHERE NOT EXISTS (SELECT 1 FROM public."ViewLayouts" AS lay WHERE lay.id = vlc."LayoutId");
