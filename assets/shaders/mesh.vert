// Every mesh: object to world to clip space. The face's light, the material
// colour and the distance fog are all worked out here, per vertex: faces are
// flat-shaded and the fog changes slowly, and the fragment stage (the costly
// one on a software rasteriser) is left with passing the colour on. Large
// meshes (the ground plane) are split into cells so the fog stays smooth.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;

uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform vec4 uColor;
uniform float uEmissive; // 0: lit, 1: drawn at its own colour (trails)
uniform vec3 uSunDirection; // unit vector towards the sun
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFogParams; // start, end, strength at the end

out vec4 vColor;
out vec2 vUv;
out float vFog;

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 n = normalize(uNormalMatrix * aNormal);
    float sun = max(dot(n, uSunDirection), 0.0);
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) + uSunColor * sun;
    light = mix(light, vec3(1.0), uEmissive);
    float d = distance(world.xyz, uCameraPosition);
    vFog = clamp((d - uFogParams.x) / (uFogParams.y - uFogParams.x), 0.0, 1.0) * uFogParams.z;
    vec3 c = min(uColor.rgb * light, vec3(1.0));
    vColor = vec4(mix(c, uFogColor, vFog), uColor.a);
    vUv = aUv;
    gl_Position = uViewProj * world;
}
